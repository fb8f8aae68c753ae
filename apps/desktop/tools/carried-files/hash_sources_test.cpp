/*
 * Checks the hash-source helpers against fixed expectations: Base64 against known test vectors, CR
 * LF folding case by case, SHA-256 against a known digest and the LF rule, and inline extraction
 * over small pages covering external scripts, letter case, attributes, comments, similar tag names
 * and unclosed elements.
 */
#include "hash_sources.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace carried_gen {
namespace {

TEST(Base64, MatchesTheRfc4648Vectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff", "+/8="},
  };
  for (const auto& [in, want] : cases) {
    // The input is streamed after a failure so the failing vector is named.
    EXPECT_EQ(base64({reinterpret_cast<const std::uint8_t*>(in.data()), in.size()}), want) << in;
  }
}

TEST(FoldCrlf, ReplacesOnlyCrLfPairs) {
  // In "\r\r\n" only the second CR is followed by LF, so the first one stays.
  const std::pair<std::string, std::string> cases[] = {
      {"a\r\nb\r\n", "a\nb\n"}, {"lone\rcr", "lone\rcr"}, {"\r\r\n", "\r\n"}, {"\n\r", "\n\r"}, {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(fold_crlf(in), want);
}

TEST(HashSource, IsTheSha256OfTheLfForm) {
  // SHA-256("abc") from FIPS 180-2.
  EXPECT_EQ(hash_source("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  EXPECT_EQ(hash_source("a\r\nb\r\n"), hash_source("a\nb\n"));
  // A lone CR is not folded, so these two texts hash differently.
  EXPECT_NE(hash_source("a\rb"), hash_source("a\nb"));
  // Eight characters of prefix, 44 of Base64 for the 32-byte digest and the closing quote make 53.
  EXPECT_EQ(hash_source("x").size(), 53u);
}

TEST(InlineHashSources, HashesInlineScriptAndStyleOnly) {
  struct Case {
    const char* name;
    std::string html;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"external scripts have none",
       R"(<script src="/js/theme.js"></script><script type=module src=/a.js></script>)",
       {}},
      {"inline script", "<head><script>go()</script></head>", {hash_source("go()")}},
      {"inline module, CR LF folded",
       "<script type=\"module\">\r\nx()\r\n</script>",
       {hash_source("\nx()\n")}},
      {"style", "<style>b{c:d}</style>", {hash_source("b{c:d}")}},
      {"document order", "<style>s</style><script>t</script>", {hash_source("s"), hash_source("t")}},
      {"upper-case tags", "<SCRIPT>u</SCRIPT>", {hash_source("u")}},
      {"data-src is no src", R"(<script data-src="x">v</script>)", {hash_source("v")}},
      {"quoted > in an attribute", R"(<script title="a>b">w</script>)", {hash_source("w")}},
      {"empty elements run nothing", "<script></script><style></style>", {}},
      {"comments are skipped", "<!-- <script>old()</script> --><p>", {}},
      {"other tags", "<scripts>no</scripts><styled>no</styled>", {}},
      {"unclosed script runs to the end", "<script>tail", {hash_source("tail")}},
  };
  // Each failure is tagged with its case name.
  for (const Case& c : cases) EXPECT_EQ(inline_hash_sources(c.html), c.want) << c.name;
}

}  // namespace
}  // namespace carried_gen
