/*
 * Reads absolute URL text into a Url by the WHATWG steps the updater needs, and writes it back
 * out. urai_url cleans the text, takes the scheme and then dispatches: file URLs go to urai_file;
 * other special schemes and "//" authorities go to urai_otoritas; a bare "/" goes to urai_jalur;
 * anything else becomes an opaque path. Authority parsing hands the host to urai_host and the rest
 * to the path states. Those push percent-encoded segments onto url.jalur and stop at "?" or "#",
 * so query and fragment are dropped. selesaikan_jalur swaps a parsed URL's path for a new absolute
 * one, and tulis_url serializes the result.
 */
#include "url.hpp"

#include <algorithm>

#include "shell/ascii.hpp"
#include "url_host.hpp"
#include "url_persen.hpp"

namespace pembaruan {

namespace {

constexpr const char* kTanpaSkema = "the address is not absolute (missing-scheme-non-relative-URL)";

bool alfa(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool angka(char c) { return c >= '0' && c <= '9'; }

bool spesial(std::string_view skema) {
  return skema == "http" || skema == "https" || skema == "ws" || skema == "wss" || skema == "ftp" ||
         skema == "file";
}

std::optional<std::uint16_t> port_bawaan(std::string_view skema) {
  if (skema == "http" || skema == "ws") return 80;
  if (skema == "https" || skema == "wss") return 443;
  if (skema == "ftp") return 21;
  return std::nullopt;
}

/// What the reader drops first: leading and trailing C0 controls and
/// spaces, and tabs and line breaks anywhere.
std::string bersihkan(std::string_view teks) {
  // Every byte up to 0x20 counts as edge junk, so leading and trailing spaces and C0 controls go,
  // but only tab, LF and CR are removed from the middle: a tab inside "ht tps" leaves "https".
  auto pinggir = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  auto awal = std::find_if_not(teks.begin(), teks.end(), pinggir);
  auto akhir = std::find_if_not(teks.rbegin(), teks.rend(), pinggir).base();
  std::string out;
  for (auto it = awal; it < akhir; ++it)
    if (*it != '\t' && *it != '\n' && *it != '\r') out += *it;
  return out;
}

bool pemisah(char c, bool url_spesial) { return c == '/' || (url_spesial && c == '\\'); }

/// Two characters: a letter and ":" (normalized) or also "|".
bool huruf_drive(std::string_view s, bool normal) {
  return s.size() == 2 && alfa(s[0]) && (s[1] == ':' || (!normal && s[1] == '|'));
}

bool satu_titik(std::string_view s) {
  const std::string k = shell::ascii_lower(s);
  return k == "." || k == "%2e";
}

bool dua_titik(std::string_view s) {
  const std::string k = shell::ascii_lower(s);
  return k == ".." || k == ".%2e" || k == "%2e." || k == "%2e%2e";
}

void pendekkan(Url& url) {
  if (url.skema == "file" && url.jalur.size() == 1 && huruf_drive(url.jalur[0], true)) return;
  if (!url.jalur.empty()) url.jalur.pop_back();
}

/// The path state: segments up to the end, a query or a fragment, appended to `url.jalur`.
void urai_jalur(Url& url, std::string_view s) {
  const bool sp = spesial(url.skema);
  std::string isi;
  // The loop runs one step past the last character so the final segment is closed like any other;
  // "?" and "#" also end the path.
  for (std::size_t i = 0;; ++i) {
    const bool habis = i == s.size() || s[i] == '?' || s[i] == '#';
    if (habis || pemisah(s[i], sp)) {
      const bool garis = !habis;
      // A ".." or "." with no separator after it leaves an empty segment, which keeps the trailing
      // slash: "a/b/.." gives ["a", ""], written "/a/".
      if (dua_titik(isi)) {
        pendekkan(url);
        if (!garis) url.jalur.emplace_back();
      } else if (satu_titik(isi)) {
        if (!garis) url.jalur.emplace_back();
      } else {
        // Only the first segment of a file URL can be a drive letter, and "C|" is rewritten to
        // "C:".
        if (url.skema == "file" && url.jalur.empty() && huruf_drive(isi, false)) isi[1] = ':';
        url.jalur.push_back(isi);
      }
      isi.clear();
      if (habis) return;
    } else {
      // Each byte is encoded alone with the path set. Since "%" is not in it, existing escapes
      // pass through, which is what lets satu_titik and dua_titik see "%2e" and "%2E" as dots.
      isi += persen_kodekan(s.substr(i, 1), SetPersen::jalur);
    }
  }
}

/// The path start state: one leading separator of a special URL is skipped.
void mulai_jalur(Url& url, std::string_view s) {
  // A remainder that is empty or starts with the query or fragment leaves no segments. Otherwise
  // one leading separator is skipped, so "/a/b" yields ["a", "b"] without a leading empty segment.
  if (s.empty() || s[0] == '?' || s[0] == '#') return;
  if (pemisah(s[0], spesial(url.skema))) s.remove_prefix(1);
  urai_jalur(url, s);
}

/// User information, host and port, up to the first "/", "?", "#" (or "\" when special); then the path.
shell::Status urai_otoritas(Url& url, std::string_view s) {
  const bool sp = spesial(url.skema);
  // The authority ends at the first "?", "#" or separator; a backslash counts only for special
  // schemes.
  std::size_t akhir = 0;
  while (akhir < s.size() && s[akhir] != '?' && s[akhir] != '#' && !pemisah(s[akhir], sp)) ++akhir;
  std::string_view otoritas = s.substr(0, akhir);
  // The last "@" splits user information from the host, so "a@b@host" has user "a%40b"; within it
  // the first ":" starts the password.
  const std::size_t at = otoritas.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view info = otoritas.substr(0, at);
    const std::size_t titik_dua = info.find(':');
    url.pengguna = persen_kodekan(info.substr(0, titik_dua), SetPersen::pengguna);
    if (titik_dua != std::string_view::npos)
      url.sandi = persen_kodekan(info.substr(titik_dua + 1), SetPersen::pengguna);
    otoritas.remove_prefix(at + 1);
    if (otoritas.empty()) return shell::fail("the address has no host (host-missing)");
  }

  // The port starts at the first ":" outside brackets.
  bool kurung = false;
  // Tracking brackets keeps the colons inside an IPv6 literal such as "[::1]:8080" from being
  // taken as the port separator.
  std::size_t titik_dua = 0;
  for (; titik_dua < otoritas.size(); ++titik_dua) {
    if (otoritas[titik_dua] == '[') kurung = true;
    if (otoritas[titik_dua] == ']') kurung = false;
    if (otoritas[titik_dua] == ':' && !kurung) break;
  }
  const std::string_view host = otoritas.substr(0, titik_dua);
  if (host.empty() && (sp || titik_dua < otoritas.size()))
    return shell::fail("the address has no host (host-missing)");
  auto h = urai_host(host, sp);
  if (!h) return shell::fail(h.error());
  url.host = std::move(h).value();

  if (titik_dua < otoritas.size()) {
    const std::string_view port = otoritas.substr(titik_dua + 1);
    if (!std::all_of(port.begin(), port.end(), angka))
      return shell::fail("the port is not a number (port-invalid)");
    // A ":" with no digits after it is allowed and sets no port.
    if (!port.empty()) {
      unsigned long nilai = 0;
      for (char c : port) {
        nilai = nilai * 10 + static_cast<unsigned long>(c - '0');
        // The bound is checked after every digit, so a long digit string fails before the
        // accumulator could overflow.
        if (nilai > 65535) return shell::fail("the port is above 65535 (port-out-of-range)");
      }
      if (port_bawaan(url.skema) != nilai) url.port = static_cast<std::uint16_t>(nilai);
    }
  }
  mulai_jalur(url, s.substr(akhir));
  return shell::ok();
}

/// After "file:": a host only after two separators, "localhost" read as none.
shell::Status urai_file(Url& url, std::string_view s) {
  // A file URL always gets a host, empty unless a real one follows two separators.
  url.host = "";
  // With fewer than two leading separators ("file:x", "file:/x") the rest is all path.
  if (s.empty() || !pemisah(s[0], true)) {
    urai_jalur(url, s);
    return shell::ok();
  }
  s.remove_prefix(1);
  if (s.empty() || !pemisah(s[0], true)) {
    urai_jalur(url, s);
    return shell::ok();
  }
  s.remove_prefix(1);
  std::size_t akhir = 0;
  while (akhir < s.size() && s[akhir] != '?' && s[akhir] != '#' && !pemisah(s[akhir], true)) ++akhir;
  const std::string_view host = s.substr(0, akhir);
  if (huruf_drive(host, false)) {
    // "file://C:/…": the drive letter is the path's first segment.
    urai_jalur(url, s);
    return shell::ok();
  }
  if (!host.empty()) {
    auto h = urai_host(host, true);
    if (!h) return shell::fail(h.error());
    if (h.value() != "localhost") url.host = std::move(h).value();
  }
  mulai_jalur(url, s.substr(akhir));
  return shell::ok();
}

}  // namespace

shell::Result<Url> urai_url(std::string_view teks) {
  const std::string s = bersihkan(teks);
  std::size_t i = 0;
  // The scheme must start with a letter and go on in letters, digits, "+", "-" or "."; without a
  // ":" after it the text is not absolute.
  if (s.empty() || !alfa(s[0])) return shell::fail(kTanpaSkema);
  while (i < s.size() && (alfa(s[i]) || angka(s[i]) || s[i] == '+' || s[i] == '-' || s[i] == '.')) ++i;
  if (i == s.size() || s[i] != ':') return shell::fail(kTanpaSkema);

  Url url;
  url.skema = shell::ascii_lower(std::string_view(s).substr(0, i));
  std::string_view sisa = std::string_view(s).substr(i + 1);
  shell::Status hasil = shell::ok();
  if (url.skema == "file") {
    hasil = urai_file(url, sisa);
  } else if (spesial(url.skema)) {
    // Any number of slashes and backslashes may follow the scheme, even none.
    while (!sisa.empty() && pemisah(sisa[0], true)) sisa.remove_prefix(1);
    hasil = urai_otoritas(url, sisa);
  } else if (sisa.starts_with("//")) {
    hasil = urai_otoritas(url, sisa.substr(2));
  } else if (sisa.starts_with('/')) {
    urai_jalur(url, sisa.substr(1));
  } else {
    // Any other remainder is an opaque path up to "?" or "#", encoded only for controls and
    // non-ASCII bytes.
    url.jalur_buram = persen_kodekan(sisa.substr(0, sisa.find_first_of("?#")), SetPersen::kontrol);
  }
  if (!hasil) return shell::fail(hasil.error());
  return url;
}

shell::Result<Url> selesaikan_jalur(const Url& dasar, std::string_view jalur) {
  // The new path must start with exactly one "/" (a second slash or backslash would start an
  // authority) and carry no query or fragment.
  if (!jalur.starts_with('/') || (jalur.size() > 1 && pemisah(jalur[1], true)) ||
      jalur.find_first_of("?#") != std::string_view::npos)
    return shell::fail("the path to resolve is not an absolute path alone");
  if (dasar.jalur_buram) return shell::fail(kTanpaSkema);
  // Copying the base keeps its scheme, credentials, host and port; only the path is replaced.
  Url url = dasar;
  url.jalur.clear();
  jalur.remove_prefix(1);
  // A file URL keeps the drive letter its base starts with.
  if (url.skema == "file" && !dasar.jalur.empty() && huruf_drive(dasar.jalur[0], true) &&
      !(jalur.size() >= 2 && huruf_drive(jalur.substr(0, 2), false) &&
        (jalur.size() == 2 || std::string_view("/\\?#").find(jalur[2]) != std::string_view::npos)))
    url.jalur.push_back(dasar.jalur[0]);
  urai_jalur(url, jalur);
  return url;
}

std::string tulis_url(const Url& url) {
  std::string out = url.skema + ":";
  if (url.jalur_buram) return out + *url.jalur_buram;
  if (url.host) {
    out += "//";
    // User information is written only when a user or password is set; an empty user with a
    // password gives ":pw@".
    if (!url.pengguna.empty() || !url.sandi.empty()) {
      out += url.pengguna;
      if (!url.sandi.empty()) out += ":" + url.sandi;
      out += "@";
    }
    out += *url.host;
    if (url.port) out += ":" + std::to_string(*url.port);
  } else if (url.jalur.size() > 1 && url.jalur[0].empty()) {
    out += "/.";
  }
  // Each segment is preceded by "/", so a URL with a host and no segments ends right after the
  // host or port.
  for (const std::string& segmen : url.jalur) out += "/" + segmen;
  return out;
}

}  // namespace pembaruan
