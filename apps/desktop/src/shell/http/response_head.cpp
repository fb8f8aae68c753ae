/*
 * Parses the head of a response one header-callback line at a time and checks its Content-Length
 * fields. HeadReader keeps one ResponseHead that each status line resets, so interim heads are
 * overwritten. The blank line after a non-1xx head sets complete_, after which every line is
 * ignored. check_content_length works on the finished field list alone and only validates, never
 * returning the length it parses.
 */
#include "response_head.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

#include "ascii.hpp"

namespace shell {

bool has_header(const HeaderList& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](auto& h) { return ascii_iequals(h.first, name); });
}

// Empty Location values are skipped, so fields "" then "/a" give "/a".
std::optional<std::string> ResponseHead::location() const {
  for (const auto& [name, value] : headers)
    if (ascii_iequals(name, "location") && !value.empty()) return value;
  return std::nullopt;
}

bool HeadReader::line(std::string_view raw) {
  if (complete_) return false;  // a trailer
  std::string_view line = raw;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);

  // A status line starts the head afresh, dropping whatever an interim head collected. For
  // example, "HTTP/1.1 404 Not Found" gives version "HTTP/1.1", status 404 and reason "Not Found".
  // Without a space only the version is set, and status stays 0.
  if (line.starts_with("HTTP/")) {
    head_ = ResponseHead{};
    in_head_ = true;
    folding_ = false;
    const auto sp = line.find(' ');
    head_.version = std::string(line.substr(0, sp));
    if (sp == std::string_view::npos) return false;
    std::string_view rest = line.substr(sp + 1);
    std::size_t i = 0;
    // At most three digits are read, so "HTTP/1.1 2000 X" gives status 200 and reason "0 X".
    while (i < rest.size() && i < 3 && std::isdigit(static_cast<unsigned char>(rest[i]))) {
      head_.status = head_.status * 10 + (rest[i] - '0');
      ++i;
    }
    if (i < rest.size() && rest[i] == ' ') ++i;
    std::string reason;
    for (unsigned char c : rest.substr(i))
      if (c >= 0x20 && c != 0x7F) reason += static_cast<char>(c);
    head_.reason = std::string(trim_http_whitespace(reason));
    return false;
  }
  // Lines before any status line, and lines after an interim head's blank line, are dropped.
  if (!in_head_) return false;

  if (line.empty()) {
    in_head_ = false;
    if (head_.status >= 100 && head_.status < 200) return false;  // an interim answer
    complete_ = true;
    return true;
  }
  if (line.front() == ' ' || line.front() == '\t') {
    // Folded onto the line before, whose field it continues; nothing when
    // that line was no field.
    if (folding_) {
      const std::string_view more = trim_http_whitespace(line);
      std::string& value = head_.headers.back().second;
      // Folding "X: a" then " b" gives "a b". Onto an empty value the text goes without a leading
      // space.
      if (!more.empty()) value += value.empty() ? std::string(more) : " " + std::string(more);
    }
    return false;
  }
  const auto colon = line.find(':');
  const std::string_view name = line.substr(0, colon);
  // folding_ also means "this line was a field". A name containing a space or tab, an empty name
  // or a missing colon drops the line, along with any fold lines that follow it.
  folding_ =
      colon != std::string_view::npos && !name.empty() && name.find_first_of(" \t") == std::string_view::npos;
  if (folding_)
    head_.headers.emplace_back(std::string(name), std::string(trim_http_whitespace(line.substr(colon + 1))));
  return false;
}

Status check_content_length(const HeaderList& headers) {
  std::optional<std::string_view> candidate;
  for (const auto& [name, value] : headers) {
    if (!ascii_iequals(name, "content-length")) continue;
    std::string_view rest = value;
    for (;;) {
      const auto comma = rest.find(',');
      const std::string_view one = trim_http_whitespace(rest.substr(0, comma));
      // Pieces are compared as text, so "030" and "30" conflict, and the empty piece of "30,"
      // conflicts with "30".
      if (candidate && *candidate != one) return fail("conflicting Content-Length values");
      candidate = one;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  if (!candidate) return ok();
  // Decimal digits, at most 2^63 - 1.
  constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
  if (candidate->empty()) return fail("invalid Content-Length value");
  std::uint64_t n = 0;
  for (unsigned char c : *candidate) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // This keeps n*10+digit within kMax. For 922337203685477580 followed by 7, the bound is
    // 922337203685477580 and the value passes; followed by 8, the bound is 922337203685477579 and
    // it fails. isdigit is tested first, so a non-digit's wrapped value is never used.
    if (!std::isdigit(c) || n > (kMax - digit) / 10) return fail("invalid Content-Length value");
    n = n * 10 + digit;
  }
  return ok();
}

}  // namespace shell
