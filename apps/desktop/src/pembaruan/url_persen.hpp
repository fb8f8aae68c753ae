// Percent-encoding and -decoding of URL parts, byte by byte over UTF-8 text.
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

inline int nilai_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// "%" and two hex digits become their byte; any other "%" stays as it is.
inline std::string persen_dekode(std::string_view teks) {
  std::string out;
  for (std::size_t i = 0; i < teks.size(); ++i) {
    if (teks[i] == '%' && i + 2 < teks.size() && nilai_hex(teks[i + 1]) >= 0 && nilai_hex(teks[i + 2]) >= 0) {
      out += static_cast<char>(nilai_hex(teks[i + 1]) * 16 + nilai_hex(teks[i + 2]));
      i += 2;
    } else {
      out += teks[i];
    }
  }
  return out;
}

}  // namespace pembaruan
