// Byte-wise text helpers that follow ASCII only, whatever the process's
// locale: case folding, hex digits, percent-decoding and HTTP's whitespace.
#pragma once

#include <string>
#include <string_view>

namespace shell {

/// Without the spaces and tabs around it, as HTTP trims field values.
std::string_view trim_http_whitespace(std::string_view s);

/// ASCII letters lowercased; every other byte kept.
std::string ascii_lower(std::string_view s);

/// Equal when ASCII letters are compared without case.
bool ascii_iequals(std::string_view a, std::string_view b);

/// The value of a hex digit, or -1.
int hex_value(char c);

/// "%" and two hex digits become their byte; any other "%" stays as it is.
std::string percent_decode(std::string_view s);

}  // namespace shell
