#include "minisign.hpp"

#include <sodium.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "shell/base64.hpp"

namespace pembaruan {

namespace {

constexpr std::size_t kPanjangId = 8;

/// The first `n` lines of a file's text without their line ends, read as
/// minisign reads its files: whatever follows them is ignored, and a file
/// with fewer lines gives nothing.
std::optional<std::vector<std::string_view>> baris_awal(std::string_view teks, std::size_t n) {
  std::vector<std::string_view> out;
  while (out.size() < n) {
    if (teks.empty()) return std::nullopt;
    const std::size_t akhir = teks.find('\n');
    std::string_view satu = teks.substr(0, akhir);
    if (!satu.empty() && satu.back() == '\r') satu.remove_suffix(1);
    out.push_back(satu);
    teks.remove_prefix(akhir == std::string_view::npos ? teks.size() : akhir + 1);
  }
  return out;
}

std::string_view rapikan(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

std::optional<std::string> dekode(std::string_view s) { return shell::base64_decode(rapikan(s)); }

const unsigned char* u8(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

struct KunciPublik {
  std::string id;
  std::string kunci;  // 32 bytes
};

struct TandaTangan {
  bool prahash = false;
  std::string id;
  std::string tanda;  // 64 bytes
  std::string komentar_terpercaya;
  std::string tanda_global;  // 64 bytes
};

shell::Result<KunciPublik> baca_kunci(std::string_view base64) {
  auto teks = shell::base64_decode(rapikan(base64));
  if (!teks) return shell::fail(kSandiTidakValid);
  auto b = baris_awal(*teks, 2);
  if (!b || !(*b)[0].starts_with("untrusted comment:")) return shell::fail(kSandiTidakValid);
  const std::vector<std::string_view>& baris = *b;
  auto isi = dekode(baris[1]);
  if (!isi || isi->size() != 2 + kPanjangId + crypto_sign_PUBLICKEYBYTES)
    return shell::fail(kSandiTidakValid);
  if (isi->compare(0, 2, "Ed") != 0) return shell::fail(kAlgoritmaTakTerduga);
  return KunciPublik{isi->substr(2, kPanjangId), isi->substr(2 + kPanjangId)};
}

shell::Result<TandaTangan> baca_tanda_tangan(std::string_view base64) {
  constexpr std::string_view kKomentar = "trusted comment: ";
  auto teks = shell::base64_decode(rapikan(base64));
  if (!teks) return shell::fail(kSandiTidakValid);
  auto b = baris_awal(*teks, 4);
  if (!b || !(*b)[0].starts_with("untrusted comment:") || !(*b)[2].starts_with(kKomentar))
    return shell::fail(kSandiTidakValid);
  const std::vector<std::string_view>& baris = *b;
  auto isi = dekode(baris[1]);
  auto global = dekode(baris[3]);
  if (!isi || isi->size() != 2 + kPanjangId + crypto_sign_BYTES || !global ||
      global->size() != crypto_sign_BYTES)
    return shell::fail(kSandiTidakValid);
  TandaTangan t;
  const std::string algoritma = isi->substr(0, 2);
  if (algoritma == "ED") {
    t.prahash = true;
  } else if (algoritma != "Ed") {
    return shell::fail(kAlgoritmaTakTerduga);
  }
  t.id = isi->substr(2, kPanjangId);
  t.tanda = isi->substr(2 + kPanjangId);
  t.komentar_terpercaya = std::string(baris[2].substr(kKomentar.size()));
  t.tanda_global = std::move(*global);
  return t;
}

bool cocok(const std::string& tanda, const unsigned char* pesan, std::size_t panjang,
           const std::string& kunci) {
  return crypto_sign_verify_detached(u8(tanda), pesan, panjang, u8(kunci)) == 0;
}

}  // namespace

shell::Status verifikasi_minisign(std::string_view data, std::string_view kunci_publik_base64,
                                  std::string_view tanda_tangan_base64) {
  if (sodium_init() < 0) return shell::fail("the signature library cannot be initialised");
  auto kunci = baca_kunci(kunci_publik_base64);
  if (!kunci) return shell::fail(kunci.error());
  auto tanda = baca_tanda_tangan(tanda_tangan_base64);
  if (!tanda) return shell::fail(tanda.error());
  if (tanda->id != kunci->id) return shell::fail(kKunciBerbeda);

  const auto* pesan = reinterpret_cast<const unsigned char*>(data.data());
  bool sah;
  if (tanda->prahash) {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), pesan, data.size(), nullptr, 0);
    sah = cocok(tanda->tanda, hash.data(), hash.size(), kunci->kunci);
  } else {
    sah = cocok(tanda->tanda, pesan, data.size(), kunci->kunci);
  }
  if (!sah) return shell::fail(kTandaTanganGagal);

  // The trusted comment is signed together with the signature itself.
  const std::string global = tanda->tanda + tanda->komentar_terpercaya;
  if (!cocok(tanda->tanda_global, u8(global), global.size(), kunci->kunci))
    return shell::fail(kTandaTanganGagal);
  return shell::ok();
}

}  // namespace pembaruan
