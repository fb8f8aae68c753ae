/*
 * Turns wildcard text into pieces (runs of plain characters, a single "?" character, a "*" run)
 * and matches text against them, backtracking only to the latest "*". It also pulls a url pattern
 * out of JSON scope entries. The constructor fills pieces_, which matches only reads.
 */
#include "permissions.hpp"

#include <cstddef>

namespace shell {
namespace {

/// Length of the UTF-8 character starting at `s[i]`; a stray byte counts
/// as one character.
std::size_t char_length(const std::string& s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  // The lead byte decides the length: 0xC3 (as in "é") gives 2 and 0xE2 gives 3, while a
  // continuation byte met on its own gives 1.
  std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  std::size_t len = 1;
  while (len < n && i + len < s.size() && (static_cast<unsigned char>(s[i + len]) & 0xC0) == 0x80) ++len;
  // A sequence cut short by the end or by a non-continuation byte yields fewer bytes, but never
  // fewer than one, so every caller advances.
  return len;
}

}  // namespace

Pattern::Pattern(std::string text) : text_(std::move(text)) {
  for (char c : text_) {
    if (c == '*') {
      // Consecutive "*" fold into one run piece, so "**" matches like "*".
      if (pieces_.empty() || pieces_.back().kind != Kind::run) pieces_.push_back({Kind::run, {}});
    } else if (c == '?') {
      pieces_.push_back({Kind::one, {}});
    } else {
      // Adjacent ordinary characters gather into one literal piece, compared in a single call.
      if (pieces_.empty() || pieces_.back().kind != Kind::literal) pieces_.push_back({Kind::literal, {}});
      pieces_.back().literal += c;
    }
  }
}

bool Pattern::matches(const std::string& s) const {
  // Greedy match that, on a mismatch, lets the latest "*" take one more
  // character and retries what follows it.
  std::size_t p = 0, i = 0;
  // star equal to pieces_.size() means no "*" has been passed, so a mismatch then fails outright.
  std::size_t star = pieces_.size(), star_i = 0;
  while (i < s.size() || p < pieces_.size()) {
    if (p < pieces_.size()) {
      const Piece& piece = pieces_[p];
      if (piece.kind == Kind::run) {
        star = p++;
        star_i = i;
        continue;
      }
      if (piece.kind == Kind::one && i < s.size()) {
        i += char_length(s, i);
        ++p;
        continue;
      }
      // Near the end of s the comparison sees only the shorter remainder, so a literal longer than
      // what is left never matches.
      if (piece.kind == Kind::literal && s.compare(i, piece.literal.size(), piece.literal) == 0) {
        i += piece.literal.size();
        ++p;
        continue;
      }
    }
    // Example: "*.js" on "/assets/pil.js". The literal fails at every start until star_i reaches
    // 10, where ".js" matches and both ends meet.
    if (star == pieces_.size() || star_i >= s.size()) return false;
    star_i += char_length(s, star_i);
    i = star_i;
    p = star + 1;
  }
  return true;
}

ScopeEntry::ScopeEntry(nlohmann::json v) : value(std::move(v)) {
  if (value.is_object()) {
    auto it = value.find("url");
    if (it != value.end() && it->is_string()) url.emplace(it->get<std::string>());
  }
}

}  // namespace shell
