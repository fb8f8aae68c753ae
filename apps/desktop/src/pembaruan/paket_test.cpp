/*
 * Table-driven checks of kenali_paket over plain installers, archives built by buat_zip and inputs
 * it must refuse. A truncated archive must fail with libzip's read-error text.
 */
#include "paket.hpp"

#include <gtest/gtest.h>

#include "testing/arsip_zip.hpp"

namespace pembaruan {
namespace {

using pembaruan_uji::buat_zip;

const std::string kExe = "MZ" + std::string(3000, '\x01');
const std::string kMsi = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(3000, '\x02');

struct Kasus {
  const char* nama;
  std::string paket;
  std::optional<JenisPemasang> jenis;  // nothing: refused
  // Holds the expected installer bytes when jenis is set, and otherwise the expected error text.
  std::string isi_atau_galat;
};

TEST(KenaliPaket, TellsTheKindByTheFirstBytes) {
  // The directory entry and the text entry come before the executable, so this case goes through
  // both the skipping and the reading of non-installer entries.
  const std::string zip_exe =
      buat_zip({{"bin/", ""}, {"catatan.txt", "bukan pemasang"}, {"Lintara_0.8.0_x64-setup.exe", kExe}});
  // The "empty zip" case is a 22-byte archive with no entries. It opens, the entry loop never
  // runs, and the result is the unknown-format error rather than a read error.
  const Kasus kasus[] = {
      {"executable", kExe, JenisPemasang::Exe, kExe},
      {"windows installer", kMsi, JenisPemasang::Msi, kMsi},
      {"zip with an executable", zip_exe, JenisPemasang::Exe, kExe},
      {"zip with a package, stored", buat_zip({{"Lintara_0.8.0_x64_en-US.msi", kMsi}}, true),
       JenisPemasang::Msi, kMsi},
      {"zip with a spanning marker", "PK00" + zip_exe, JenisPemasang::Exe, kExe},
      {"zip, first installer wins", buat_zip({{"a.msi", kMsi}, {"b.exe", kExe}}), JenisPemasang::Msi, kMsi},
      {"zip without an installer", buat_zip({{"catatan.txt", "teks"}}), std::nullopt, kFormatTidakDikenal},
      {"empty zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'), std::nullopt, kFormatTidakDikenal},
      {"unknown", "#!/bin/sh\necho hai\n", std::nullopt, kFormatTidakDikenal},
      {"empty", "", std::nullopt, kFormatTidakDikenal},
      {"one byte of MZ", "M", std::nullopt, kFormatTidakDikenal},
  };
  for (const Kasus& k : kasus) {
    auto p = kenali_paket(k.paket);
    if (!k.jenis) {
      ASSERT_FALSE(p) << k.nama;
      EXPECT_EQ(p.error(), k.isi_atau_galat) << k.nama;
      continue;
    }
    ASSERT_TRUE(p) << k.nama << ": " << p.error();
    EXPECT_EQ(p->jenis, *k.jenis) << k.nama;
    EXPECT_EQ(p->isi, k.isi_atau_galat) << k.nama;
  }
}

TEST(KenaliPaket, ABrokenArchiveIsRefused) {
  std::string rusak = buat_zip({{"a.exe", kExe}});
  // Cutting the last 30 bytes still leaves a ZIP signature at the front. The package therefore
  // reaches libzip and fails with the read-error prefix instead of the unknown-format text.
  rusak.resize(rusak.size() - 30);
  auto p = kenali_paket(rusak);
  ASSERT_FALSE(p);
  EXPECT_TRUE(p.error().starts_with("the update archive cannot be read: ")) << p.error();
}

}  // namespace
}  // namespace pembaruan
