// Standard Base64 (RFC 4648, with padding) for bytes carried in JSON texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

std::string base64_encode(std::string_view bytes);
/// The decoded bytes, or nothing when `text` is not padded standard Base64.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace shell
