// Percent-encoding of URL parts, byte by byte over UTF-8 text (decoding is
// shell::percent_decode).
#pragma once

#include <string>
#include <string_view>

namespace pembaruan {

/// The percent-encode sets a URL reader needs, each a superset of the one before.
enum class SetPersen {
  kontrol,   // C0 controls and every byte above "~"
  jalur,     // and space " # < > ? ^ ` { }
  pengguna,  // and / : ; = @ [ \ ] |
};

inline bool dalam_set(unsigned char c, SetPersen set) {
  if (c < 0x20 || c > 0x7E) return true;
  if (set == SetPersen::kontrol) return false;
  if (std::string_view(" \"#<>?^`{}").find(static_cast<char>(c)) != std::string_view::npos) return true;
  if (set == SetPersen::jalur) return false;
  return std::string_view("/:;=@[\\]|").find(static_cast<char>(c)) != std::string_view::npos;
}

inline std::string persen_kodekan(std::string_view teks, SetPersen set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : teks) {
    const auto c = static_cast<unsigned char>(ch);
    if (dalam_set(c, set)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace pembaruan
