// UTF-8 helpers for printer names: repairing text that comes from the
// spooler, and the white-space trim of the blank-name test.
#pragma once

#include <string>
#include <string_view>

namespace printer {

/// `bytes` as well-formed UTF-8: every ill-formed sequence (each maximal
/// subpart of one, as Unicode recommends) becomes U+FFFD. Never fails.
std::string utf8_lossy(std::string_view bytes);

/// True for the characters of the Unicode White_Space property.
bool is_white_space(char32_t c);

/// `text` without the White_Space characters at both of its ends. Bytes that
/// are not well-formed UTF-8 count as non-space.
std::string_view trim_white_space(std::string_view text);

}  // namespace printer
