/*
 * Turns the host text of a URL into its serialized form. urai_host picks a reader by the host's
 * shape. A bracketed host goes to urai_ipv6 and is printed back by tulis_ipv6. A host of a
 * non-special scheme is only checked for forbidden characters and then percent-encoded. A special
 * host is percent-decoded, lowercased and checked as a domain, then handed to urai_ipv4 when
 * berakhir_angka finds its last label numeric.
 */
#include "url_host.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "shell/ascii.hpp"
#include "url_persen.hpp"

namespace pembaruan {

namespace {

bool angka(char c) { return c >= '0' && c <= '9'; }

bool terlarang_di_host(unsigned char c) {
  return c == 0 ||
         std::string_view("\t\n\r #/:<>?@[\\]^|").find(static_cast<char>(c)) != std::string_view::npos;
}

// A domain additionally excludes every other C0 control, "%" and DEL.
bool terlarang_di_domain(unsigned char c) {
  return terlarang_di_host(c) || c < 0x20 || c == '%' || c == 0x7F;
}

// At least one piece always comes back: empty text gives one empty piece, and "a." gives ["a",
// ""].
std::vector<std::string_view> pisah(std::string_view teks, char pemisah) {
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t i = teks.find(pemisah);
    out.push_back(teks.substr(0, i));
    if (i == std::string_view::npos) return out;
    teks.remove_prefix(i + 1);
  }
}

/// One part of an IPv4 address: decimal, octal after "0", hex after "0x".
/// Values past 2^32 are held at 2^32 + 1, which every check refuses.
std::optional<std::uint64_t> angka_ipv4(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int basis = 10;
  // A lone "0x" leaves no digits and reads as 0; "0" followed by anything is octal, so "010" is 8
  // and "09" fails.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    basis = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    s.remove_prefix(1);
    basis = 8;
  }
  constexpr std::uint64_t kTerlalu = (std::uint64_t{1} << 32) + 1;
  std::uint64_t nilai = 0;
  for (char c : s) {
    const int d = shell::hex_value(c);
    if (d < 0 || d >= basis || (basis != 16 && !angka(c))) return std::nullopt;
    // Clamping keeps the accumulator from overflowing on long inputs, and the clamped value still
    // fails the range check in urai_ipv4.
    nilai = std::min(nilai * basis + static_cast<std::uint64_t>(d), kTerlalu);
  }
  return nilai;
}

/// Whether the last label is a number, which makes the whole host an IPv4 address.
bool berakhir_angka(std::string_view host) {
  auto bagian = pisah(host, '.');
  // One trailing empty label (from "a.") is ignored; an empty host is not numeric.
  if (bagian.back().empty()) {
    if (bagian.size() == 1) return false;
    bagian.pop_back();
  }
  const std::string_view akhir = bagian.back();
  if (!akhir.empty() && akhir.find_first_not_of("0123456789") == std::string_view::npos) return true;
  // A last label that angka_ipv4 accepts, such as "0x1f", also counts, so "example.0x10" goes to
  // the IPv4 reader and fails there instead of reading as a domain.
  return angka_ipv4(akhir).has_value();
}

shell::Result<std::string> urai_ipv4(std::string_view host) {
  auto bagian = pisah(host, '.');
  if (bagian.back().empty() && bagian.size() > 1) bagian.pop_back();
  if (bagian.size() > 4) return shell::fail("an IPv4 address has more than four parts (IPv4-too-many-parts)");
  std::vector<std::uint64_t> angka;
  for (std::string_view b : bagian) {
    auto n = angka_ipv4(b);
    if (!n) return shell::fail("an IPv4 address has a part that is not a number (IPv4-non-numeric-part)");
    angka.push_back(*n);
  }
  const char* kLuar = "an IPv4 address has a part out of range (IPv4-out-of-range-part)";
  for (std::size_t i = 0; i + 1 < angka.size(); ++i)
    if (angka[i] > 255) return shell::fail(kLuar);
  // Every part but the last is one byte, and the last fills the remaining bytes, so with n parts
  // it must be below 2^(8·(5−n)): 2^32 for one part, 256 for four.
  if (angka.back() >= (std::uint64_t{1} << (8 * (5 - angka.size())))) return shell::fail(kLuar);
  std::uint64_t alamat = angka.back();
  for (std::size_t i = 0; i + 1 < angka.size(); ++i) alamat += angka[i] << (8 * (3 - i));
  std::string out;
  for (int geser = 24; geser >= 0; geser -= 8) {
    out += std::to_string((alamat >> geser) & 0xFF);
    if (geser) out += '.';
  }
  return out;
}

using Ipv6 = std::array<std::uint16_t, 8>;

shell::Result<Ipv6> urai_ipv6(std::string_view s) {
  Ipv6 alamat{};
  // potong is the index of the next piece to fill and mampat the piece index where "::" stood;
  // pieces written after it are moved to the end at the close.
  std::size_t potong = 0;
  std::optional<std::size_t> mampat;
  std::size_t i = 0;
  auto c = [&](std::size_t j = 0) { return i + j < s.size() ? s[i + j] : '\0'; };
  auto salah = [](const char* nama) {
    return shell::fail(std::string("the IPv6 address is not valid (") + nama + ")");
  };
  // A leading ":" must be "::", and it counts as one zero piece, so "::1" starts filling at piece
  // 1.
  if (c() == ':') {
    if (c(1) != ':') return salah("IPv6-invalid-compression");
    i += 2;
    mampat = ++potong;
  }
  while (i < s.size()) {
    if (potong == 8) return salah("IPv6-too-many-pieces");
    if (c() == ':') {
      if (mampat) return salah("IPv6-multiple-compression");
      ++i;
      mampat = ++potong;
      continue;
    }
    unsigned nilai = 0;
    std::size_t panjang = 0;
    // At most four hex digits are read; a fifth is left under the cursor and fails below as an
    // invalid code point.
    while (panjang < 4 && shell::hex_value(c()) >= 0) {
      nilai = nilai * 16 + static_cast<unsigned>(shell::hex_value(c()));
      ++i;
      ++panjang;
    }
    // A "." after the digits means they began an embedded IPv4 address. The cursor backs up over
    // them and reads four decimal parts instead, which need two free pieces.
    if (c() == '.') {
      if (panjang == 0) return salah("IPv4-in-IPv6-invalid-code-point");
      i -= panjang;
      if (potong > 6) return salah("IPv4-in-IPv6-too-many-pieces");
      int dilihat = 0;
      while (i < s.size()) {
        std::optional<unsigned> bagian;
        if (dilihat > 0) {
          if (c() != '.' || dilihat >= 4) return salah("IPv4-in-IPv6-invalid-code-point");
          ++i;
        }
        if (!angka(c())) return salah("IPv4-in-IPv6-invalid-code-point");
        while (angka(c())) {
          const unsigned n = static_cast<unsigned>(c() - '0');
          if (!bagian) {
            bagian = n;
          } else if (*bagian == 0) {
            return salah("IPv4-in-IPv6-invalid-code-point");
          } else {
            bagian = *bagian * 10 + n;
          }
          if (*bagian > 255) return salah("IPv4-in-IPv6-out-of-range-part");
          ++i;
        }
        alamat[potong] = static_cast<std::uint16_t>(alamat[potong] * 0x100 + *bagian);
        ++dilihat;
        if (dilihat == 2 || dilihat == 4) ++potong;
      }
      if (dilihat != 4) return salah("IPv4-in-IPv6-too-few-parts");
      break;
    }
    // A ":" after a piece must be followed by more text, so "1:" fails, as does any other
    // character after a piece.
    if (c() == ':') {
      ++i;
      if (i == s.size()) return salah("IPv6-invalid-code-point");
    } else if (i < s.size()) {
      return salah("IPv6-invalid-code-point");
    }
    alamat[potong++] = static_cast<std::uint16_t>(nilai);
  }
  if (mampat) {
    // For "1::2", the 2 is written at piece 2 and swapped to piece 7, leaving the pieces between
    // zero; without "::" exactly eight pieces are needed.
    std::size_t tukar = potong - *mampat;
    for (std::size_t j = 7; j != 0 && tukar > 0; --j, --tukar)
      std::swap(alamat[j], alamat[*mampat + tukar - 1]);
  } else if (potong != 8) {
    return salah("IPv6-too-few-pieces");
  }
  return alamat;
}

/// The shortest form: the first longest run of two or more zero pieces becomes "::".
std::string tulis_ipv6(const Ipv6& a) {
  std::optional<std::size_t> mampat;
  // Starting at 1 with a strict ">" means only runs of two or more zeros compress, and the first
  // of equal runs wins: [1,0,0,2,0,0,3,4] compresses at piece 1.
  std::size_t terpanjang = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t j = i;
    while (j < 8 && a[j] == 0) ++j;
    if (j - i > terpanjang) {
      terpanjang = j - i;
      mampat = i;
    }
    i = j == i ? i + 1 : j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  bool lewati_nol = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (lewati_nol && a[i] == 0) continue;
    lewati_nol = false;
    // At the compressed piece the previous piece has already written its ":", so one more makes
    // "::", and at piece 0 both are written. The zero run is then skipped:
    // [0x2001,0xdb8,0,0,0,0,0,1] gives "2001:db8::1".
    if (mampat == i) {
      out += i == 0 ? "::" : ":";
      lewati_nol = true;
      continue;
    }
    std::string hex;
    // Hex digits are lowercase with no leading zeros, and a zero piece prints "0".
    for (unsigned v = a[i]; v || hex.empty(); v >>= 4) hex.insert(hex.begin(), kHex[v & 15]);
    out += hex;
    if (i != 7) out += ':';
  }
  return out;
}

}  // namespace

shell::Result<std::string> urai_host(std::string_view masukan, bool spesial) {
  if (masukan.starts_with('[')) {
    if (!masukan.ends_with(']')) return shell::fail("the IPv6 address is not closed (IPv6-unclosed)");
    auto a = urai_ipv6(masukan.substr(1, masukan.size() - 2));
    if (!a) return shell::fail(a.error());
    return "[" + tulis_ipv6(a.value()) + "]";
  }
  // Non-special hosts are never read as IP addresses; they are only checked and then encoded for
  // controls and non-ASCII bytes.
  if (!spesial) {
    for (char c : masukan)
      if (terlarang_di_host(static_cast<unsigned char>(c)))
        return shell::fail("the host has a character a host may not hold (host-invalid-code-point)");
    return persen_kodekan(masukan, SetPersen::kontrol);
  }
  // Decoding comes before the checks, so "%41.com" becomes "a.com" and an encoded forbidden
  // character such as "%2F" is still refused.
  const std::string domain = shell::ascii_lower(shell::percent_decode(masukan));
  for (char c : domain)
    if (static_cast<unsigned char>(c) > 0x7F)
      return shell::fail("the host name is not ASCII, and is not mapped to its ASCII form here");
  if (domain.empty()) return shell::fail("the host name is empty (domain-to-ASCII)");
  for (char c : domain)
    if (terlarang_di_domain(static_cast<unsigned char>(c)))
      return shell::fail("the host name has a character a domain may not hold (domain-invalid-code-point)");
  if (berakhir_angka(domain)) return urai_ipv4(domain);
  return domain;
}

}  // namespace pembaruan
