#include "minisign.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "shell/base64.hpp"
#include "testing/tanda_tangan.hpp"

namespace pembaruan {
namespace {

using pembaruan_uji::Penanda;

const std::string kPaket = std::string("MZ\x90\0\x03", 5) + std::string(5000, 'x');

/// The decoded file text of a Base64 minisign file, changed by `ubah`, encoded again.
template <class F>
std::string ubah_berkas(const std::string& base64, F ubah) {
  std::string teks = shell::base64_decode(base64).value();
  ubah(teks);
  return shell::base64_encode(teks);
}

/// The signature file with the binary line `baris` (1 or 3) changed by `ubah`.
template <class F>
std::string ubah_baris(const std::string& base64, int baris, F ubah) {
  return ubah_berkas(base64, [&](std::string& teks) {
    std::size_t awal = 0;
    for (int i = 0; i < baris; ++i) awal = teks.find('\n', awal) + 1;
    const std::size_t akhir = teks.find('\n', awal);
    std::string isi = shell::base64_decode(teks.substr(awal, akhir - awal)).value();
    ubah(isi);
    teks.replace(awal, akhir - awal, shell::base64_encode(isi));
  });
}

TEST(Minisign, AcceptsBothSignatureAlgorithms) {
  Penanda kunci;
  for (bool prahash : {true, false}) {
    EXPECT_TRUE(verifikasi_minisign(kPaket, kunci.kunci_publik(), kunci.tanda_tangani(kPaket, prahash)))
        << "prehashed " << prahash;
  }
}

TEST(Minisign, ReadsTheFourLinesOfTheSignatureFileAndIgnoresWhatFollows) {
  Penanda kunci;
  const std::string sig = kunci.tanda_tangani(kPaket);
  auto tambah = [&](std::string ekor) { return ubah_berkas(sig, [&](std::string& t) { t += ekor; }); };
  const std::pair<const char*, std::string> kasus[] = {
      {"a line after the fourth", tambah("dibuat oleh rilis 0.8.0\n")},
      {"several lines after it, without a last line end", tambah("satu\n\ndua")},
      {"empty lines after it", tambah("\n\n")},
      {"the fourth line without its line end", ubah_berkas(sig, [](std::string& t) { t.pop_back(); })},
      {"lines ended by CR LF", ubah_berkas(sig,
                                           [](std::string& t) {
                                             for (std::size_t i = 0;
                                                  (i = t.find('\n', i)) != std::string::npos; i += 2)
                                               t.insert(i, "\r");
                                           })},
  };
  for (const auto& [nama, tanda] : kasus)
    EXPECT_TRUE(verifikasi_minisign(kPaket, kunci.kunci_publik(), tanda)) << nama;

  const std::string pk = ubah_berkas(kunci.kunci_publik(), [](std::string& t) { t += "catatan\n"; });
  EXPECT_TRUE(verifikasi_minisign(kPaket, pk, sig)) << "a line after the key file's two";
}

TEST(Minisign, RefusesEachFaultWithItsDescription) {
  Penanda kunci;
  const std::string pk = kunci.kunci_publik();
  const std::string sig = kunci.tanda_tangani(kPaket);
  std::string diubah = kPaket;
  diubah[100] ^= 1;

  struct Kasus {
    const char* nama;
    std::string data, pk, sig;
    const char* galat;
  };
  const Kasus kasus[] = {
      {"package altered after signing", diubah, pk, sig, kTandaTanganGagal},
      {"legacy signature, package altered", diubah, pk, kunci.tanda_tangani(kPaket, false),
       kTandaTanganGagal},
      {"another key pair", kPaket, Penanda().kunci_publik(), sig, kKunciBerbeda},
      {"same key under another id", kPaket, kunci.dengan_id("ABCDEFGH").kunci_publik(), sig, kKunciBerbeda},
      {"another key pair given this key's id", kPaket, Penanda().dengan_id(kunci.id()).kunci_publik(), sig,
       kTandaTanganGagal},
      {"trusted comment altered", kPaket, pk,
       ubah_berkas(sig, [](std::string& t) { t.replace(t.find("file:paket"), 10, "file:lain!"); }),
       kTandaTanganGagal},
      {"global signature altered", kPaket, pk, ubah_baris(sig, 3, [](std::string& b) { b[0] ^= 1; }),
       kTandaTanganGagal},
      {"unknown algorithm", kPaket, pk, ubah_baris(sig, 1, [](std::string& b) { b.replace(0, 2, "Xy"); }),
       kAlgoritmaTakTerduga},
      {"signature not Base64", kPaket, pk, "bukan base64!", kSandiTidakValid},
      {"key not Base64", kPaket, "bukan base64!", sig, kSandiTidakValid},
      {"signature line short", kPaket, pk, ubah_baris(sig, 1, [](std::string& b) { b.pop_back(); }),
       kSandiTidakValid},
      {"no trusted comment", kPaket, pk,
       ubah_berkas(sig, [](std::string& t) { t.replace(t.find("trusted comment: "), 17, "comment: "); }),
       kSandiTidakValid},
      {"key file without its comment line", kPaket,
       ubah_berkas(pk, [](std::string& t) { t.erase(0, t.find('\n') + 1); }), sig, kSandiTidakValid},
      {"empty signature", kPaket, pk, "", kSandiTidakValid},
      {"signature file of three lines", kPaket, pk,
       ubah_berkas(sig, [](std::string& t) { t.erase(t.rfind('\n', t.size() - 2) + 1); }), kSandiTidakValid},
      {"fourth line empty, the global signature after it", kPaket, pk,
       ubah_berkas(sig, [](std::string& t) { t.insert(t.rfind('\n', t.size() - 2) + 1, "\n"); }),
       kSandiTidakValid},
      {"key file of one line", kPaket, ubah_berkas(pk, [](std::string& t) { t.erase(t.find('\n') + 1); }),
       sig, kSandiTidakValid},
  };
  for (const Kasus& k : kasus) {
    auto hasil = verifikasi_minisign(k.data, k.pk, k.sig);
    ASSERT_FALSE(hasil) << k.nama;
    EXPECT_EQ(hasil.error(), k.galat) << k.nama;
  }
}

TEST(Minisign, ReadsTheBuiltInKeyFileForm) {
  // The program's own key: a comment line naming the key id and the key line.
  const std::string pk =
      "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgODZEN0QyQjU2NTA3RTU2RApSV1J0NVFkbHRkTFhocjNjUHFXUj"
      "JX"
      "TzFZVVNjMUp1N2ZYQ2VVWS9rN0I3aHIydXh1d3ZSRmtRNgo=";
  auto hasil = verifikasi_minisign(kPaket, pk, Penanda().tanda_tangani(kPaket));
  ASSERT_FALSE(hasil);
  EXPECT_EQ(hasil.error(), kKunciBerbeda);
}

}  // namespace
}  // namespace pembaruan

namespace pembaruan {
namespace {

/// Runs a command line; true when it exits 0.
bool jalankan(const std::string& perintah) {
  return std::system((perintah + " >/dev/null 2>&1").c_str()) == 0;
}

std::string baca(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Signatures made by the minisign program itself, in both of its modes.
TEST(Minisign, VerifiesWhatTheMinisignProgramSigns) {
  ASSERT_TRUE(jalankan("command -v minisign")) << "minisign is installed by scripts/install-deps.sh";
  char pola[] = "/tmp/lintara-minisign-XXXXXX";
  ASSERT_NE(mkdtemp(pola), nullptr);
  const std::filesystem::path dir = pola;
  const std::string d = dir.string();
  ASSERT_TRUE(jalankan("minisign -G -W -p " + d + "/kunci.pub -s " + d + "/kunci.key"));
  { std::ofstream(dir / "paket.exe", std::ios::binary) << kPaket; }
  const std::string kunci = shell::base64_encode(baca(dir / "kunci.pub"));
  for (const char* mode : {"", "-l"}) {
    SCOPED_TRACE(*mode ? "legacy" : "prehashed");
    ASSERT_TRUE(jalankan(std::string("minisign -S ") + mode + " -s " + d + "/kunci.key -m " + d +
                         "/paket.exe -t 'lintara 0.7.8'"));
    const std::string tanda = shell::base64_encode(baca(dir / "paket.exe.minisig"));
    EXPECT_TRUE(verifikasi_minisign(kPaket, kunci, tanda).ok());
    shell::Status ubah = verifikasi_minisign(kPaket + "x", kunci, tanda);
    ASSERT_FALSE(ubah.ok());
    EXPECT_EQ(ubah.error(), kTandaTanganGagal);

    // A line after the four: the program itself still verifies the file, and so do we.
    { std::ofstream(dir / "paket.exe.minisig", std::ios::app) << "baris tambahan\n"; }
    ASSERT_TRUE(
        jalankan("minisign -V -p " + d + "/kunci.pub -m " + d + "/paket.exe -x " + d + "/paket.exe.minisig"));
    EXPECT_TRUE(
        verifikasi_minisign(kPaket, kunci, shell::base64_encode(baca(dir / "paket.exe.minisig"))).ok());
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pembaruan
