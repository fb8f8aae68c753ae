/*
 * Builds content-security-policy hash sources. Text is folded to LF line ends, hashed with SHA-256
 * through libsodium and Base64-encoded into a quoted sha256 token. inline_hash_sources scans a
 * lower-cased copy of a page for script and style open tags and skips comments. It finds each
 * tag's end with tag_end and each element's close tag, then hashes the matching slice of the
 * original text, unless the element is empty or is a script that has_attribute shows to carry src.
 */
#include "hash_sources.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace carried_gen {

std::string fold_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR is dropped only when an LF follows it, so "\r\r\n" becomes "\r\n" and a CR at the very
    // end is kept.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

std::string base64(std::span<const std::uint8_t> bytes) {
  const std::size_t len = sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string out(len, '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(len - 1);  // the terminating NUL
  return out;
}

std::string hash_source(std::string_view text) {
  // The library asks to be initialised first; SHA-256 needs none of what
  // sodium_init() may fail to set up (its random source), so a failure is ignored.
  if (sodium_init() < 0) {
  }
  const std::string lf = fold_crlf(text);
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(lf.data()), lf.size());
  // A 32-byte digest encodes to 44 Base64 characters, so every result is 53 characters long.
  return "'sha256-" + base64(digest) + "'";
}

namespace {

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  // Each byte goes through unsigned char so bytes above 127 never reach tolower as negative
  // values, and the copy keeps the page's length, so its indices match the original.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

/// End of the open tag starting at `from` (the index of its '>'), honouring
/// quoted attribute values; npos when the tag never closes.
std::size_t tag_end(std::string_view html, std::size_t from) {
  char quote = 0;
  for (std::size_t i = from; i < html.size(); ++i) {
    const char c = html[i];
    if (quote) {
      // Inside a quoted value only the same quote ends it, so the '>' in title="a>b" does not end
      // the tag.
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

/// Whether the attribute text of an open tag (lower-cased) names `wanted`.
bool has_attribute(std::string_view attrs, std::string_view wanted) {
  std::size_t i = 0;
  while (i < attrs.size()) {
    while (i < attrs.size() && (is_space(attrs[i]) || attrs[i] == '/')) ++i;
    const std::size_t start = i;
    while (i < attrs.size() && !is_space(attrs[i]) && attrs[i] != '=' && attrs[i] != '/') ++i;
    if (attrs.substr(start, i - start) == wanted) return true;
    while (i < attrs.size() && is_space(attrs[i])) ++i;
    if (i < attrs.size() && attrs[i] == '=') {
      ++i;
      while (i < attrs.size() && is_space(attrs[i])) ++i;
      if (i < attrs.size() && (attrs[i] == '"' || attrs[i] == '\'')) {
        const char quote = attrs[i++];
        while (i < attrs.size() && attrs[i] != quote) ++i;
        if (i < attrs.size()) ++i;
      } else {
        while (i < attrs.size() && !is_space(attrs[i])) ++i;
      }
    }
    // Ensures each pass moves forward, so the scan cannot stall on one character.
    if (i == start) ++i;  // a stray character; step over it
  }
  return false;
}

}  // namespace

std::vector<std::string> inline_hash_sources(std::string_view html) {
  const std::string lower = lower_ascii(html);
  const std::string_view low(lower);
  std::vector<std::string> sources;
  std::size_t pos = 0;
  while ((pos = low.find('<', pos)) != std::string_view::npos) {
    if (low.substr(pos, 4) == "<!--") {
      const std::size_t close = low.find("-->", pos + 4);
      if (close == std::string_view::npos) break;
      pos = close + 3;
      continue;
    }
    std::string_view name;
    if (low.substr(pos, 7) == "<script") {
      name = "script";
    } else if (low.substr(pos, 6) == "<style") {
      name = "style";
    }
    const std::size_t after_name = pos + 1 + name.size();
    // Requires whitespace, '>' or '/' right after the name, which rejects tags such as scripts and
    // styled.
    if (name.empty() || after_name >= low.size() ||
        !(is_space(low[after_name]) || low[after_name] == '>' || low[after_name] == '/')) {
      ++pos;
      continue;
    }
    const std::size_t gt = tag_end(low, after_name);
    if (gt == std::string_view::npos) break;
    const std::string close_tag = "</" + std::string(name);
    std::size_t close = low.find(close_tag, gt + 1);
    // An element with no close tag runs to the end of the page.
    if (close == std::string_view::npos) close = low.size();
    const std::string_view content = html.substr(gt + 1, close - gt - 1);
    // Attributes come from the lower-cased text between the name and '>'; only a script can be
    // external, so a style with src is still hashed.
    const bool external = name == "script" && has_attribute(low.substr(after_name, gt - after_name), "src");
    if (!external && !content.empty()) sources.push_back(hash_source(content));
    // Resumes at the close tag, which the next pass steps over as a '<' that starts no script,
    // style or comment.
    pos = close;
  }
  return sources;
}

}  // namespace carried_gen
