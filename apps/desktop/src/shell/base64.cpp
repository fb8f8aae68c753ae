/*
 * Encodes bytes as padded standard Base64. Decoding collects the bytes that base64_decode_each
 * hands on into a string.
 */
#include "base64.hpp"

#include <cstdint>

namespace shell {

using base64_detail::kAlphabet;

std::string base64_encode(std::string_view bytes) {
  // Four characters for each started group of three bytes, all prefilled with '=' so the last
  // group only overwrites its real characters.
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  char* o = out.data();
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3, o += 4) {
    const std::uint32_t n = std::uint32_t{in[i]} << 16 | std::uint32_t{in[i + 1]} << 8 | in[i + 2];
    o[0] = kAlphabet[n >> 18];
    o[1] = kAlphabet[n >> 12 & 63];
    o[2] = kAlphabet[n >> 6 & 63];
    o[3] = kAlphabet[n & 63];
  }
  // One leftover byte writes two characters and keeps "=="; two write three and keep "=". For
  // "Ma", n is 0x4D6100, giving "TWE=".
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    std::uint32_t n = std::uint32_t{in[i]} << 16;
    if (rest == 2) n |= std::uint32_t{in[i + 1]} << 8;
    o[0] = kAlphabet[n >> 18];
    o[1] = kAlphabet[n >> 12 & 63];
    if (rest == 2) o[2] = kAlphabet[n >> 6 & 63];
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  // On refusal the partly filled out is dropped, so the caller gets all of the bytes or none.
  if (!base64_decode_each(text, [&out](std::uint8_t b) { out += static_cast<char>(b); })) return std::nullopt;
  return out;
}

}  // namespace shell
