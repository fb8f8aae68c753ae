/*
 * Reads, orders and writes semantic versions held in shell::SemVer. urai_versi strips leading
 * "v"s, splits off build metadata and then the pre-release, checks both with periksa_pengenal, and
 * reads major.minor.patch with urai_bilangan. banding_versi orders by the three numbers, then the
 * pre-release, then the build metadata, using banding_pengenal for the dotted lists. tulis_versi
 * writes the fields back without a "v".
 */
#include "versi.hpp"

#include <algorithm>
#include <vector>

namespace pembaruan {

namespace {

bool angka(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool karakter_pengenal(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// An empty string yields one empty piece and a trailing "." a trailing empty piece, which the
// callers then refuse: "1.2." fails as an invalid patch number.
std::vector<std::string_view> pecah(std::string_view s) {
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t titik = s.find('.');
    out.push_back(s.substr(0, titik));
    if (titik == std::string_view::npos) return out;
    s.remove_prefix(titik + 1);
  }
}

shell::Result<unsigned long long> urai_bilangan(std::string_view s, const char* bagian) {
  if (!angka(s)) return shell::fail(std::string("invalid ") + bagian + " version number");
  // Leading zeros are refused, but "0" itself is accepted.
  if (s.size() > 1 && s.front() == '0')
    return shell::fail(std::string("invalid leading zero in ") + bagian + " version number");
  unsigned long long n = 0;
  for (char c : s) {
    const unsigned d = static_cast<unsigned>(c - '0');
    // Checking n against (max − d) / 10 before multiplying guarantees n·10 + d stays within
    // unsigned long long.
    if (n > (~0ULL - d) / 10)
      return shell::fail(std::string("value of ") + bagian + " version number is too large");
    n = n * 10 + d;
  }
  return n;
}

/// Dot-separated, non-empty identifiers of [0-9A-Za-z-]; numeric ones
/// without leading zeros when `tanpa_nol_depan`.
shell::Status periksa_pengenal(std::string_view s, bool tanpa_nol_depan, const char* bagian) {
  for (std::string_view p : pecah(s)) {
    // An empty pre-release ("1.2.3-") or a doubled dot ("rc..1") fails here.
    if (p.empty()) return shell::fail(std::string("empty identifier segment in ") + bagian);
    if (!std::all_of(p.begin(), p.end(), karakter_pengenal))
      return shell::fail(std::string("unexpected character in ") + bagian);
    if (tanpa_nol_depan && angka(p) && p.size() > 1 && p.front() == '0')
      return shell::fail(std::string("invalid leading zero in ") + bagian);
  }
  return shell::ok();
}

/// Numeric identifiers by value, then (build metadata only, where leading
/// zeros are allowed) the shorter spelling first; numeric before
/// alphanumeric; alphanumeric by ASCII; a prefix before the longer list.
std::strong_ordering banding_pengenal(std::string_view a, std::string_view b) {
  const auto pa = pecah(a), pb = pecah(b);
  for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
    std::string_view x = pa[i], y = pb[i];
    const bool nx = angka(x), ny = angka(y);
    if (nx && ny) {
      // Numeric identifiers compare by value: digits without leading zeros, longer meaning larger,
      // so "10" > "9". Only equal values fall back to the shorter spelling: "7" before "007".
      std::string_view vx = x.substr(std::min(x.find_first_not_of('0'), x.size()));
      std::string_view vy = y.substr(std::min(y.find_first_not_of('0'), y.size()));
      if (auto c = vx.size() <=> vy.size(); c != 0) return c;
      if (auto c = vx.compare(vy) <=> 0; c != 0) return c;
      if (auto c = x.size() <=> y.size(); c != 0) return c;
    } else if (nx != ny) {
      return nx ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = x.compare(y) <=> 0; c != 0) {
      return c;
    }
  }
  // When all shared identifiers are equal, the shorter list is lower: "alpha" < "alpha.1".
  return pa.size() <=> pb.size();
}

}  // namespace

shell::Result<shell::SemVer> urai_versi(std::string_view teks) {
  while (!teks.empty() && teks.front() == 'v') teks.remove_prefix(1);
  // Any number of leading "v"s is dropped, so "vv1.0.0" reads, and a text of only "v"s counts as
  // empty.
  if (teks.empty()) return shell::fail("empty string, expected a semver version");

  shell::SemVer v;
  std::string_view inti = teks;
  // Build metadata is split off first so a "-" inside it, as in "1.2.3+b-x", is not taken as a
  // pre-release. For example, "v1.2.3-rc.1+b.007" gives pre "rc.1" and build "b.007".
  if (const std::size_t plus = inti.find('+'); plus != std::string_view::npos) {
    const std::string_view build = inti.substr(plus + 1);
    if (auto ok = periksa_pengenal(build, false, "build metadata"); !ok) return shell::fail(ok.error());
    v.build = std::string(build);
    inti = inti.substr(0, plus);
  }
  // The first "-" starts the pre-release, so later hyphens belong to its identifiers: "1.0.0-a-b"
  // has pre "a-b".
  if (const std::size_t minus = inti.find('-'); minus != std::string_view::npos) {
    const std::string_view pre = inti.substr(minus + 1);
    if (auto ok = periksa_pengenal(pre, true, "pre-release identifier"); !ok) return shell::fail(ok.error());
    v.pre = std::string(pre);
    inti = inti.substr(0, minus);
  }
  const auto bagian = pecah(inti);
  if (bagian.size() != 3)
    return shell::fail("expected major.minor.patch, found \"" + std::string(teks) + "\"");
  const char* nama[] = {"major", "minor", "patch"};
  unsigned long long* tujuan[] = {&v.major, &v.minor, &v.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    auto n = urai_bilangan(bagian[i], nama[i]);
    if (!n) return shell::fail(n.error());
    *tujuan[i] = n.value();
  }
  return v;
}

std::strong_ordering banding_versi(const shell::SemVer& a, const shell::SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A release orders after its own pre-releases: 1.0.0-rc.1 < 1.0.0.
  if (a.pre.empty() != b.pre.empty())
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (auto c = banding_pengenal(a.pre, b.pre); c != 0) return c;
  // Build metadata is ordered too, a version without it first, so 1.0.0 < 1.0.0+b and only
  // versions with identical fields compare equal.
  if (a.build.empty() != b.build.empty())
    return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
  return banding_pengenal(a.build, b.build);
}

std::string tulis_versi(const shell::SemVer& v) {
  std::string s = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  if (!v.pre.empty()) s += "-" + v.pre;
  if (!v.build.empty()) s += "+" + v.build;
  return s;
}

}  // namespace pembaruan
