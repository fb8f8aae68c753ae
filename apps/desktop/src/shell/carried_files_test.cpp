/*
 * Tests for the carried front-end table and the functions over it, in three groups. The first
 * group builds made-up tables with Fixture and checks how serve picks a file, a content type and a
 * policy, and how get rejects bad Brotli data. The second checks the table compiled into the
 * program against the build output directory on disk and against hashes computed here with
 * libsodium. The third scans every carried text with regular expressions for the paths it names
 * and requires every named path to be carried and every carried file to be named.
 */
#include "carried_files.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>

namespace shell {
namespace {

namespace fs = std::filesystem;

// LINTARA_WEB_DIST_DIR comes in as a compile definition and is the build output that the compiled
// table is checked against.
const fs::path kDist = LINTARA_WEB_DIST_DIR;
// The same policy is passed to serve throughout. Tests that compare a whole policy expect hashes
// placed after 'self' in its script-src directive.
constexpr std::string_view kPolicy =
    "default-src 'self'; connect-src 'self' ipc: http://ipc.localhost http: https:; script-src 'self'; "
    "style-src 'self' 'unsafe-inline'; img-src 'self' data:; object-src 'none'; base-uri 'self'";

// A string shorter than the tail can never end with it, so the size check comes before the substr.
bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Keys start with "/", so the first character is dropped before joining the key to kDist;
// otherwise the absolute path would replace kDist. A missing file reads as an empty string.
std::string read_dist(const std::string& key) {
  std::ifstream in(kDist / key.substr(1), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The output buffer starts at the encoder's worst-case size plus a small margin, and size is then
// cut to the bytes actually written. The arguments are quality 5 and a 22-bit window (lgwin), the
// window the built table is expected to declare.
std::vector<std::uint8_t> brotli(std::string_view text) {
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::vector<std::uint8_t> out(size);
  BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

/// A small table of made-up files; it owns the storage the entries point to.
class Fixture {
 public:
  // The deques keep each stored key and blob at a fixed address as more are added, so the
  // string_view and data pointer in every earlier entry stay valid. The entries are sorted again
  // after each addition to keep the sorted-by-key order the table declares.
  Fixture& raw(std::string key, std::vector<std::uint8_t> data) {
    keys_.push_back(std::move(key));
    blobs_.push_back(std::move(data));
    files.entries.push_back({keys_.back(), blobs_.back().data(), blobs_.back().size()});
    std::sort(files.entries.begin(), files.entries.end(),
              [](const CarriedEntry& a, const CarriedEntry& b) { return a.key < b.key; });
    return *this;
  }
  // Compresses the body and stores it, so get should return exactly the body.
  Fixture& text(std::string key, std::string_view body) { return raw(std::move(key), brotli(body)); }

  CarriedFiles files;

 private:
  std::deque<std::string> keys_;
  std::deque<std::vector<std::uint8_t>> blobs_;
};

// Returns the directive from "script-src " up to its ";", or to the end when no ";" follows. On
// kPolicy it returns "script-src 'self'".
std::string script_src(const std::string& policy) {
  const std::size_t at = policy.find("script-src ");
  return policy.substr(at, policy.find(';', at) - at);
}

// --- lookup, content types and the policy on a made-up table ---

TEST(Serve, MatchesPathThenHtmlThenIndexThenTheCashierPage) {
  // The cases check the order of lookup: the exact path, then ".html", then "/index.html", and
  // "/index.html" as the last fallback.
  Fixture f;
  f.text("/a", "a").text("/a.html", "a page").text("/b.html", "b").text("/docs/index.html", "docs");
  f.text("/c.html", "c page").text("/c/index.html", "c directory");
  f.text("/index.html", "cashier").text("/a b.js", "spaced");
  const std::pair<const char*, const char*> cases[] = {
      {"/a", "/a"},  // the path itself wins over ".html"
      {"/b", "/b.html"},
      {"/c", "/c.html"},  // ".html" wins over "/index.html"
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},  // no doubled slash
      {"/", "/index.html"},
      {"", "/index.html"},
      {"b", "/b.html"},  // one leading "/" is supplied
      {"/a/", "/index.html"},
      {"/b?x=/a", "/b.html"},  // the query plays no part
      {"/b#frag", "/b.html"},
      {"/a%20b.js", "/a b.js"},  // percent-decoded before lookup
      {"/%62", "/b.html"},
      {"/a%2", "/index.html"},  // malformed escapes stay as they are
      {"/%zz", "/index.html"},
      {"/b%3Fx", "/index.html"},  // an encoded "?" is part of the path
      {"/%00", "/index.html"},
  };
  for (const auto& [request, key] : cases) {
    const auto served = serve(f.files, request, kPolicy);
    ASSERT_TRUE(served) << request;
    EXPECT_EQ(served->key, key) << request;
    // Comparing against get(key) checks that the body really comes from the reported key, not only
    // that the key label is right.
    EXPECT_EQ(text_of(served->body), text_of(*f.files.get(key))) << request;
  }
}

TEST(Serve, ContentTypeFollowsTheMatchedKey) {
  // Every key is added before anything is served, so each request is an exact match. The type then
  // depends only on how the key ends: "/js" and "/x.html.bak" get the fallback type.
  Fixture f;
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/m.js", "text/javascript"},
      {"/s.css", "text/css"},
      {"/i.svg", "image/svg+xml"},
      {"/i.png", "image/png"},
      {"/z.wasm", "application/wasm"},
      {"/manifest.webmanifest", "application/manifest+json"},
      {"/notes.txt", "application/octet-stream"},
      {"/js", "application/octet-stream"},
      {"/x.html.bak", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) f.text(key, "x");
  for (const auto& [key, type] : cases) {
    const auto served = serve(f.files, key, kPolicy);
    ASSERT_TRUE(served) << key;
    EXPECT_EQ(served->key, key);
    EXPECT_EQ(served->content_type, type) << key;
  }
}

TEST(Serve, PolicyOnPagesOnlyWithScriptAndPageHashesInScriptSrc) {
  // The pages are "/index.html", which has one page hash, and "/b.html", whose page list is empty.
  // The script is "/m.js", which should get no policy.
  Fixture f;
  f.text("/index.html", "i").text("/b.html", "b").text("/m.js", "m");
  f.files.script_hashes = {"'sha256-A='", "'sha256-B='"};
  f.files.page_hashes = {{"/index.html", {"'sha256-P='"}}, {"/b.html", {}}};

  // The query is dropped, so "/" falls back to "/index.html". Its script-src gets the two script
  // hashes and then its own page hash, in that order.
  const auto index = serve(f.files, "/?masuk=pemilik", kPolicy);
  ASSERT_TRUE(index && index->csp);
  EXPECT_EQ(*index->csp,
            "default-src 'self'; connect-src 'self' ipc: http://ipc.localhost http: https:; "
            "script-src 'self' 'sha256-A=' 'sha256-B=' 'sha256-P='; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data:; object-src 'none'; base-uri 'self'");
  const auto b = serve(f.files, "/b", kPolicy);
  ASSERT_TRUE(b && b->csp);
  EXPECT_EQ(script_src(*b->csp), "script-src 'self' 'sha256-A=' 'sha256-B='");
  const auto m = serve(f.files, "/m.js", kPolicy);
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->csp);
  // csp_hashes still returns the script hashes for a key that is not a page; only serve leaves the
  // policy off.
  EXPECT_EQ(f.files.csp_hashes("/m.js"), (std::vector<std::string_view>{"'sha256-A='", "'sha256-B='"}));
}

TEST(Serve, HashesGoIntoTheFirstScriptSrcWhereverItStands) {
  Fixture f;
  f.text("/index.html", "i");
  f.files.script_hashes = {"'sha256-A='"};
  // Only the first directive whose name is exactly script-src, compared without regard to case,
  // gets the hash. The hash goes right after its last source, so the space before ";" stays where
  // it was. A directive such as script-src-elem does not count, and a policy without script-src
  // comes back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"script-src 'self'", "script-src 'self' 'sha256-A='"},
      {"default-src 'self';script-src 'self' ;img-src data:",
       "default-src 'self';script-src 'self' 'sha256-A=' ;img-src data:"},
      {"Script-Src 'self'; script-src x", "Script-Src 'self' 'sha256-A='; script-src x"},
      {"default-src 'self'", "default-src 'self'"},  // no script-src: default-src keeps governing
      {"script-src-elem 'self'", "script-src-elem 'self'"},
  };
  for (const auto& [policy, want] : cases) {
    const auto served = serve(f.files, "/", policy);
    ASSERT_TRUE(served && served->csp);
    EXPECT_EQ(*served->csp, want) << policy;
  }
}

TEST(Serve, CorruptOrMissingDataFailsInsteadOfServingAWrongBody) {
  // Four kinds of bad data: bytes that are no stream at all, a stream missing its last byte, a
  // complete stream followed by an extra zero byte, and no data at all. Each must fail in get and
  // in serve.
  std::vector<std::uint8_t> truncated = brotli("a page of some length, long enough to span bytes");
  truncated.pop_back();
  std::vector<std::uint8_t> trailing = brotli("b");
  trailing.push_back(0);
  Fixture f;
  f.raw("/garbage.js", {0xff, 0xff, 0xff, 0xff})
      .raw("/truncated.html", truncated)
      .raw("/trailing.css", trailing);
  f.raw("/empty", {});
  for (const char* key : {"/garbage.js", "/truncated.html", "/trailing.css", "/empty"}) {
    EXPECT_FALSE(f.files.get(key)) << key;
    EXPECT_FALSE(serve(f.files, key, kPolicy)) << key;
  }
  EXPECT_FALSE(f.files.get("/absent.js"));
  EXPECT_FALSE(serve(f.files, "/absent.js", kPolicy));  // no /index.html to fall back on
  // A fallback page that is present but does not decompress fails too; nothing else is served in
  // its place.
  f.raw("/index.html", {0x00});
  EXPECT_FALSE(serve(f.files, "/absent.js", kPolicy));
}

TEST(Get, DecompressesFilesOfEverySize) {
  std::string big;
  // The loop stops once the text passes 3,000,000 bytes. Together with the empty and one-byte
  // texts, this covers empty output and output of several megabytes.
  for (unsigned i = 0; big.size() < 3'000'000; ++i) big += std::to_string(i * 7919u) + ",";
  const std::string texts[] = {"", "x", big};
  Fixture f;
  for (std::size_t i = 0; i < std::size(texts); ++i) f.text("/" + std::to_string(i), texts[i]);
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    const auto body = f.files.get("/" + std::to_string(i));
    ASSERT_TRUE(body) << i;
    EXPECT_TRUE(text_of(*body) == texts[i]) << i;
  }
}

// --- the table built into the program ---

const CarriedFiles& table() { return carried_files(); }

// Returns the paths relative to kDist with "/" as the separator, sorted. Putting "/" in front of
// each keeps this order, so the list can be compared directly with the sorted table keys.
std::vector<std::string> dist_files() {
  std::vector<std::string> rel;
  for (const auto& e : fs::recursive_directory_iterator(kDist)) {
    if (e.is_regular_file()) rel.push_back(e.path().lexically_relative(kDist).generic_string());
  }
  std::sort(rel.begin(), rel.end());
  return rel;
}

// Equal vectors mean the same files in the same sorted order, with nothing extra and nothing
// missing.
TEST(CarriedTable, HoldsEveryFileOfTheBuildOutputSortedAndExact) {
  std::vector<std::string> keys;
  for (const CarriedEntry& e : table().entries) keys.emplace_back(e.key);
  std::vector<std::string> want;
  for (const std::string& rel : dist_files()) want.push_back("/" + rel);
  EXPECT_EQ(keys, want);
  for (const CarriedEntry& e : table().entries) {
    // RFC 7932 9.1: the first four bits 1, 101 declare a 22-bit window.
    ASSERT_GT(e.size, 0u) << e.key;
    EXPECT_EQ(e.data[0] & 0x0f, 0x0b) << e.key;
    const auto body = table().get(e.key);
    ASSERT_TRUE(body) << e.key;
    // Each entry must decompress to the exact bytes of its file in the build output.
    EXPECT_TRUE(text_of(*body) == read_dist(std::string(e.key))) << e.key;
  }
}

// Computes the policy hash without the table's own code. Each "\r\n" loses its "\r", then the text
// is hashed with SHA-256 and encoded in standard base64 with padding. The 32-byte digest becomes
// 44 characters, and the quotes and "sha256-" bring the total to 53.
std::string independent_hash_source(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char b64[sodium_base64_ENCODED_LEN(sizeof digest, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

TEST(CarriedTable, ScriptHashesAreOnePerScriptInPathOrder) {
  // libsodium has to be initialised before it is used; a negative result means it could not be.
  ASSERT_GE(sodium_init(), 0);
  std::vector<std::string> want;
  for (const std::string& rel : dist_files()) {
    // One hash for each ".js" file, in the sorted path order of the build output.
    if (ends_with(rel, ".js")) want.push_back(independent_hash_source(read_dist("/" + rel)));
  }
  const std::vector<std::string> got(table().script_hashes.begin(), table().script_hashes.end());
  EXPECT_EQ(got, want);
  for (const std::string& h : got) EXPECT_EQ(h.size(), 53u) << h;

  std::vector<std::string> pages, listed;
  for (const CarriedEntry& e : table().entries) {
    if (ends_with(e.key, ".html")) pages.emplace_back(e.key);
  }
  // page_hashes must list every ".html" key once, in table order, even for a page whose own list
  // is empty.
  for (const PageHashes& p : table().page_hashes) listed.emplace_back(p.key);
  EXPECT_EQ(listed, pages);
}

// The served body keeps its CRLF bytes unchanged, but the hash in the table is the one taken over
// the LF form; a hash of the raw bytes must not be listed.
TEST(CarriedTable, ThemeScriptKeepsCrLfWhileItsHashIsOfTheLfForm) {
  ASSERT_GE(sodium_init(), 0);
  const auto served = serve(table(), "/js/theme.js", kPolicy);
  ASSERT_TRUE(served);
  const std::string body = text_of(served->body);
  ASSERT_NE(body.find("\r\n"), std::string::npos);
  EXPECT_EQ(body, read_dist("/js/theme.js"));
  const std::string lf = independent_hash_source(body);
  // This hashes the raw body with its "\r" bytes still in it, to get the form that must not appear
  // in the table.
  const std::string crlf = [&] {
    unsigned char d[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(body.data()), body.size());
    char b64[sodium_base64_ENCODED_LEN(sizeof d, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, d, sizeof d, sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(b64) + "'";
  }();
  const auto& hashes = table().script_hashes;
  EXPECT_NE(std::find(hashes.begin(), hashes.end(), lf), hashes.end());
  EXPECT_EQ(std::find(hashes.begin(), hashes.end(), crlf), hashes.end());
}

TEST(CarriedTable, ServesTheProgramsRequests) {
  struct Case {
    const char* request;
    const char* key;
    const char* type;
    bool policy;
  };
  // "/admin" reaches "/admin.html" through the ".html" step. A missing "/assets/nope.js" falls
  // back to "/index.html" and is then served as a page with a policy.
  const Case cases[] = {
      {"/", "/index.html", "text/html", true},
      {"/?masuk=pemilik&pesan=x", "/index.html", "text/html", true},
      {"/index.html", "/index.html", "text/html", true},
      {"/admin", "/admin.html", "text/html", true},
      {"/admin.html", "/admin.html", "text/html", true},
      {"/assets/nope.js", "/index.html", "text/html", true},
      {"/icons/icon.svg", "/icons/icon.svg", "image/svg+xml", false},
      {"/manifest.webmanifest", "/manifest.webmanifest", "application/manifest+json", false},
  };
  for (const Case& c : cases) {
    const auto served = serve(table(), c.request, kPolicy);
    ASSERT_TRUE(served) << c.request;
    EXPECT_EQ(served->key, c.key) << c.request;
    EXPECT_EQ(served->content_type, c.type) << c.request;
    EXPECT_EQ(served->csp.has_value(), c.policy) << c.request;
  }
}

TEST(CarriedTable, PolicyOnEveryPageHoldsEveryHashAndOnNothingElse) {
  // Serving each key directly must return that same key. Only ".html" keys get a policy, and every
  // hash from csp_hashes for the page must appear in its script-src.
  for (const CarriedEntry& e : table().entries) {
    const auto served = serve(table(), e.key, kPolicy);
    ASSERT_TRUE(served) << e.key;
    EXPECT_EQ(served->key, e.key);
    if (!ends_with(e.key, ".html")) {
      EXPECT_FALSE(served->csp) << e.key;
      continue;
    }
    ASSERT_TRUE(served->csp) << e.key;
    const std::string src = script_src(*served->csp);
    // rfind with start position 0 can only match at the very beginning, so this checks that
    // script-src still begins with 'self'.
    EXPECT_EQ(src.rfind("script-src 'self'", 0), 0u) << src;
    const auto hashes = table().csp_hashes(e.key);
    EXPECT_GE(hashes.size(), table().script_hashes.size());
    for (const std::string_view h : hashes) EXPECT_NE(src.find(h), std::string::npos) << e.key << " " << h;
  }
}

// --- every file is named by a page, a module, a stylesheet or the manifest ---

/// A reference as written, resolved to an absolute path: "./x" and bare names
/// against the directory of the file that names them, "/x" as is.
std::string resolve(const std::string& ref, const std::string& from_key) {
  // The query and fragment are dropped first. An empty path, any path with a ":" (such as "data:"
  // or a scheme URL) and a "//" host reference are ignored by returning an empty string.
  std::string path = ref.substr(0, ref.find_first_of("?#"));
  if (path.empty() || path.find(':') != std::string::npos || path.rfind("//", 0) == 0) return {};
  // A relative path is joined to the directory of the naming key and then normalised. For example,
  // "./p-2.js" named by "/assets/k-1.js" becomes "/assets/./p-2.js" and then "/assets/p-2.js".
  if (path.front() != '/') path = from_key.substr(0, from_key.rfind('/') + 1) + path;
  return fs::path(path).lexically_normal().generic_string();
}

/// The absolute paths one carried file names.
std::set<std::string> named_by(const std::string& key, const std::string& text) {
  struct Rule {
    const char* ext;
    std::regex pattern;
    bool from_root;  // relative paths count from the origin's root (the bundler's preload lists)
  };
  // The rules are built once on the first call. q matches any of the three quote marks, and lit
  // captures a quoted token that has no quote or whitespace inside it.
  static const std::vector<Rule> rules = [] {
    const auto q = std::string(R"(["'`])");
    const auto lit = q + R"(([^"'`\s]+))" + q;
    // In order: src or href attributes in pages, "src" fields in the manifest, url() in
    // stylesheets, then in scripts static from-clauses, bare imports, dynamic imports, new URL
    // with import.meta.url, any quoted absolute path with a listed extension, and quoted "assets/"
    // paths.
    return std::vector<Rule>{
        {".html", std::regex(R"(\s(?:src|href)\s*=\s*["']([^"']+)["'])", std::regex::icase), false},
        {".webmanifest", std::regex(R"re("src"\s*:\s*"([^"]+)")re"), false},
        {".css", std::regex(R"(url\(\s*["']?([^"')\s]+)["']?\s*\))"), false},
        {".js", std::regex(R"(\b(?:import|export)\b[^;"'`()]*?\bfrom\s*)" + lit), false},
        {".js", std::regex(R"(\bimport\s*)" + lit), false},
        {".js", std::regex(R"(\bimport\s*\(\s*)" + lit + R"(\s*\))"), false},
        {".js", std::regex(R"(\bnew\s+URL\(\s*)" + lit + R"(\s*,\s*import\.meta\.url)"), false},
        {".js", std::regex(q + R"((/[\w\-./]+\.(?:js|css|wasm|html|svg|png|webmanifest)))" + q), false},
        {".js", std::regex(q + R"((assets/[^"'`\s]+))" + q), true},
    };
  }();
  std::set<std::string> named;
  for (const Rule& rule : rules) {
    // Each rule applies only to files with its extension, so a page is never scanned with the
    // script rules.
    if (!ends_with(key, rule.ext)) continue;
    for (std::sregex_iterator it(text.begin(), text.end(), rule.pattern), end; it != end; ++it) {
      // Group 1 is always the path. The other groups in the patterns do not capture.
      const std::string ref = (*it)[1];
      // A root-relative reference gets a leading "/", so "assets/scan-5.js" named inside
      // "/assets/p-2.js" resolves to "/assets/scan-5.js", not "/assets/assets/scan-5.js".
      const std::string path = resolve(rule.from_root ? "/" + ref : ref, key);
      if (!path.empty()) named.insert(path);
    }
  }
  return named;
}

struct Completeness {
  std::set<std::string> missing;  // named, but in no form in the table
  std::set<std::string> unnamed;  // in the table, but named by nothing
};

/// Checks a set of files (key -> bytes) against the references among them.
/// Pages are entry points of their own: the window opens the cashier page and
/// the owner pages are the build's second entry.
Completeness check_references(const std::map<std::string, std::string>& files) {
  // Every page counts as reached, even if nothing names it.
  Completeness result;
  std::set<std::string> reached;
  for (const auto& [key, text] : files) {
    if (ends_with(key, ".html")) reached.insert(key);
    for (const std::string& path : named_by(key, text)) {
      // A named path tries the same three forms that serve tries, without a fallback page. The
      // suffix avoids a doubled slash, so "/docs/" tries "/docs/index.html".
      const std::string suffix = ends_with(path, "/") ? "index.html" : "/index.html";
      bool found = false;
      for (const std::string& candidate : {path, path + ".html", path + suffix}) {
        if (files.count(candidate)) {
          // Only the first form present is marked as reached. Each missing entry records the file
          // that named it, so a report points at the source.
          reached.insert(candidate);
          found = true;
          break;
        }
      }
      if (!found) result.missing.insert(path + " (named by " + key + ")");
    }
  }
  // Any carried key that no page seeded and no reference reached counts as unnamed.
  for (const auto& [key, text] : files) {
    if (!reached.count(key)) result.unnamed.insert(key);
  }
  return result;
}

TEST(References, FindMissingAndUnnamedFiles) {
  // Each file here is named at least once: through page attributes, the manifest icon, a static
  // and a dynamic import, a root-relative preload list, a quoted absolute wasm path and a new URL
  // font. The stylesheet's data: URL is ignored.
  const std::map<std::string, std::string> sound = {
      {"/index.html",
       R"(<script src="/js/t.js"></script><link rel="manifest" href="/manifest.webmanifest">)"
       R"(<script type="module" crossorigin src="/assets/k-1.js"></script><link rel="modulepreload" href="/assets/p-2.js">)"
       R"(<link rel="stylesheet" href="/assets/s-3.css"><a href="/admin">)"},
      {"/admin.html", "<p>"},
      {"/js/t.js", "(function(){})();"},
      {"/manifest.webmanifest", R"({"icons":[{"src": "/icons/i.svg"}]})"},
      {"/icons/i.svg", "<svg/>"},
      {"/assets/k-1.js", R"(import{t as e}from"./p-2.js";import("./lazy-4.js");)"},
      {"/assets/p-2.js",
       R"(const d=["assets/scan-5.js","assets/s-3.css"];export default"/assets/z-6.wasm";)"},
      {"/assets/lazy-4.js", R"(import "./p-2.js"; const u = new URL("f-7.woff2", import.meta.url);)"},
      {"/assets/scan-5.js", "export{}"},
      {"/assets/s-3.css", "p{background:url(data:image/png;base64,AA==)}"},
      {"/assets/z-6.wasm", "\0asm"},
      {"/assets/f-7.woff2", "font"},
  };
  const Completeness ok = check_references(sound);
  // The streamed message is only built when the check fails.
  EXPECT_TRUE(ok.missing.empty()) << *ok.missing.begin();
  EXPECT_TRUE(ok.unnamed.empty()) << *ok.unnamed.begin();

  struct Case {
    const char* name;
    std::string key, text;
    std::string missing;
  };
  const Case broken[] = {
      {"page script", "/index.html", R"(<script src="/js/gone.js"></script>)", "/js/gone.js"},
      {"page stylesheet", "/admin.html", R"(<link rel="stylesheet" href="/assets/gone.css">)",
       "/assets/gone.css"},
      {"static import", "/assets/scan-5.js", R"(import{a}from"./gone.js")", "/assets/gone.js"},
      {"dynamic import", "/assets/scan-5.js", R"(import("./gone.js"))", "/assets/gone.js"},
      {"preload list", "/assets/scan-5.js", R"(m.f=["assets/gone.js"])", "/assets/gone.js"},
      {"asset URL", "/assets/scan-5.js", R"(new URL("gone.wasm",import.meta.url))", "/assets/gone.wasm"},
      {"manifest icon", "/manifest.webmanifest", R"({"icons":[{"src":"/icons/gone.png"}]})",
       "/icons/gone.png"},
  };
  for (const Case& c : broken) {
    auto files = sound;
    // The broken reference is added after the existing text, so all the sound references remain
    // and exactly one path should be missing.
    files[c.key] += c.text;
    const Completeness r = check_references(files);
    EXPECT_EQ(r.missing, std::set<std::string>{c.missing + " (named by " + c.key + ")"}) << c.name;
  }

  auto orphan = sound;
  // An added file that nothing names must be the only unnamed file.
  orphan["/assets/orphan-8.js"] = "export{}";
  EXPECT_EQ(check_references(orphan).unnamed, std::set<std::string>{"/assets/orphan-8.js"});
}

TEST(CarriedTable, EveryNamedFileIsCarriedAndEveryFileIsNamed) {
  std::map<std::string, std::string> files;
  for (const CarriedEntry& e : table().entries) {
    const auto body = table().get(e.key);
    ASSERT_TRUE(body) << e.key;
    files[std::string(e.key)] = text_of(*body);
  }
  const Completeness r = check_references(files);
  // ADD_FAILURE does not stop the test, so every missing and every unnamed file is reported in one
  // run.
  for (const std::string& m : r.missing) ADD_FAILURE() << "not carried: " << m;
  for (const std::string& u : r.unnamed) ADD_FAILURE() << "named by nothing: " << u;
}

}  // namespace
}  // namespace shell
