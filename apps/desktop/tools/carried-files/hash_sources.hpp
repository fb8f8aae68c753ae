// Content-security-policy hash sources of scripts and of a page's inline code.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace carried_gen {

/// The text with every CR LF pair replaced by a single LF; lone CRs stay.
std::string fold_crlf(std::string_view text);

/// Standard Base64 (RFC 4648) with padding.
std::string base64(std::span<const std::uint8_t> bytes);

/// "'sha256-" + Base64 of the SHA-256 digest of the LF form of text + "'".
std::string hash_source(std::string_view text);

/// Hash sources of a page's inline code: the content of every non-empty
/// <script> element without a src attribute and of every non-empty <style>
/// element, in document order. Comments are skipped.
std::vector<std::string> inline_hash_sources(std::string_view html);

}  // namespace carried_gen
