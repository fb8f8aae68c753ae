/*
 * Checks Pattern against a table of pattern, text and expected result. It also checks that
 * multi-megabyte addresses match without trouble, and that ScopeEntry compiles a url only from an
 * object whose url is a string.
 */
#include "permissions.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(PatternTest, ShellStyleWildcards) {
  // The texts include slashes, a newline, regex-like characters and a two-byte "é", to show that
  // "*" and "?" span them and that nothing besides "*" and "?" is special.
  struct Case {
    const char* pattern;
    std::string text;
    bool matches;
  } cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "mai", false},
      {"main", "", false},
      {"*", "", true},
      {"*", "a/b/c", true},
      {"*", "baris\nbaru", true},
      {"http://*", "http://127.0.0.1:8080/api/v1/health?x=1#y", true},
      {"http://*", "https://toko.example/", false},
      {"http://*", "http:/x", false},
      {"http://*:*", "http://toko.example:8443/api/v1/", true},
      {"https://*:*", "https://toko.example/api/v1/", false},
      {"mailto:*", "mailto:kasir@toko.example", true},
      {"mailto:*", "MAILTO:kasir@toko.example", false},
      {"a?c", "abc", true},
      {"a?c", "a/c", true},
      {"a?c", "ac", false},
      {"a?c", "a\u00e9c", true},  // one character, two bytes
      {"a??c", "a\u00e9c", false},
      {"a.c", "abc", false},  // no regular-expression meaning anywhere
      {"[ab]", "a", false},
      {"[ab]", "[ab]", true},
      {"a+(b)|c^$\\", "a+(b)|c^$\\", true},
      {"*b*b*", "abababa", true},
      {"*b*b*c", "abababa", false},
      {"*.js", "/assets/pil.js", true},
      {"**", "x", true},
  };
  for (const auto& c : cases) {
    // On failure the message shows the pattern and the text that disagreed.
    EXPECT_EQ(Pattern(c.pattern).matches(c.text), c.matches) << c.pattern << " ~ " << c.text;
  }
}

TEST(PatternTest, VeryLongAddressesAreSafe) {
  // A page decides how long an address is; matching must neither recurse
  // per character nor take quadratic time on the table's patterns.
  const std::string longest = "https://toko.example/" + std::string(8 * 1024 * 1024, 'a');
  EXPECT_TRUE(Pattern("https://*").matches(longest));
  EXPECT_TRUE(Pattern("https://*:*").matches(longest + ":1"));
  EXPECT_FALSE(Pattern("http://*").matches(longest));
}

TEST(ScopeEntryTest, CompilesTheUrlOfAnObject) {
  EXPECT_TRUE(ScopeEntry(nlohmann::json{{"url", "tel:*"}}).url.has_value());
  // A number and a bare string both give no url, yet the entry keeps its JSON value.
  EXPECT_FALSE(ScopeEntry(nlohmann::json{{"url", 5}}).url.has_value());
  EXPECT_FALSE(ScopeEntry(nlohmann::json("tel:*")).url.has_value());
}

}  // namespace
}  // namespace shell
