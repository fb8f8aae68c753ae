// Standard Base64 (RFC 4648, with padding) for bytes carried in JSON texts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

std::string base64_encode(std::string_view bytes);
/// The decoded bytes, or nothing when `text` is not padded standard Base64.
std::optional<std::string> base64_decode(std::string_view text);

namespace base64_detail {
inline constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::array<std::int8_t, 256> make_values() {
  std::array<std::int8_t, 256> v{};
  for (auto& x : v) x = -1;
  for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return v;
}
inline constexpr std::array<std::int8_t, 256> kValues = make_values();
}  // namespace base64_detail

/// Decodes `text`, handing each byte to `put(std::uint8_t)` in order, with
/// no buffer of its own. False when `text` is not padded standard Base64
/// (some bytes may have been handed on by then).
template <class Put>
bool base64_decode_each(std::string_view text, Put&& put) {
  if (text.size() % 4 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
    std::uint32_t n = 0;
    for (int k = 0; k < 4 - pad; ++k) {
      const int v = base64_detail::kValues[static_cast<unsigned char>(text[i + k])];
      if (v < 0) return false;
      n |= static_cast<std::uint32_t>(v) << (18 - 6 * k);
    }
    put(static_cast<std::uint8_t>(n >> 16));
    if (pad < 2) put(static_cast<std::uint8_t>(n >> 8 & 0xFF));
    if (pad < 1) put(static_cast<std::uint8_t>(n & 0xFF));
  }
  return true;
}

}  // namespace shell
