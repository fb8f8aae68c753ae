/*
 * Tests the launch pieces one at a time. kutip_argumen is checked against expected Windows quoting
 * and susun_peluncuran against whole command lines for both installer kinds. tulis_pemasang is
 * checked against real files, and PeluncurProses runs a shell script named pemasang.exe that
 * records the argument vector it received. The Folder fixture gives each file test its own
 * directory from mkdtemp and removes it afterward.
 */
#include "peluncur.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace pembaruan {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

TEST(KutipArgumen, QuotesWhatAWindowsCommandLineWouldSplit) {
  // "/minimized" is quoted only because of its slash. In kata "kutip" each quote gets one
  // backslash, since no backslashes precede it.
  const std::pair<const char*, const char*> kasus[] = {
      {"--automation", "--automation"},
      {"C:\\Data\\toko", "C:\\Data\\toko"},
      {"dua kata", "\"dua kata\""},
      {"tab\there", "\"tab\there\""},
      {"/minimized", "\"/minimized\""},
      {"https://toko.example/", "\"https://toko.example/\""},
      {"", "\"\""},
      {"kata \"kutip\"", "\"kata \\\"kutip\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},
  };
  for (const auto& [masuk, keluar] : kasus) EXPECT_EQ(kutip_argumen(masuk), keluar) << masuk;
}

TEST(SusunPeluncuran, BuildsThePassiveInstallerCommandLine) {
  struct Kasus {
    const char* nama;
    JenisPemasang jenis;
    Args program, pemasang;
    std::optional<std::string> systemroot;
    Peluncuran harap;
  };
  // Only the program's arguments go through kutip_argumen, so these paths appear unquoted in the
  // expected vectors despite their slashes.
  const std::string exe = "/tmp/lintara-pembaruan-abc.exe", msi = "/tmp/lintara-pembaruan-abc.msi";
  // "exe with arguments" passes a systemroot that the Exe branch ignores. "/S" stays unquoted
  // because installer arguments are appended as given.
  const Kasus kasus[] = {
      {"exe without arguments",
       JenisPemasang::Exe,
       {},
       {},
       std::nullopt,
       {exe, {"/P", "/UPDATE", "/R", "/ARGS"}}},
      {"exe with arguments",
       JenisPemasang::Exe,
       {"--automation", "dua kata", "/x"},
       {},
       "C:\\Windows",
       {exe, {"/P", "/UPDATE", "/R", "/ARGS", "--automation", "\"dua kata\"", "\"/x\""}}},
      {"exe with installer arguments",
       JenisPemasang::Exe,
       {"-a"},
       {"/S"},
       std::nullopt,
       {exe, {"/P", "/UPDATE", "/R", "/ARGS", "-a", "/S"}}},
      {"msi without SYSTEMROOT",
       JenisPemasang::Msi,
       {},
       {},
       std::nullopt,
       {"msiexec.exe",
        {"/i", msi, "/passive", "/promptrestart", "AUTOLAUNCHAPP=True", "LAUNCHAPPARGS=\"\""}}},
      {"msi with SYSTEMROOT and arguments",
       JenisPemasang::Msi,
       {"--automation", "dua kata"},
       {"/norestart"},
       "/win",
       {"/win/System32/msiexec.exe",
        {"/i", msi, "/passive", "/promptrestart", "/norestart", "AUTOLAUNCHAPP=True",
         "LAUNCHAPPARGS=\"--automation \"\"dua kata\"\"\""}}},
  };
  for (const Kasus& k : kasus) {
    // With systemroot "/win", std::filesystem joins the msiexec path with '/', giving
    // "/win/System32/msiexec.exe".
    const Peluncuran p = susun_peluncuran(k.jenis, k.jenis == JenisPemasang::Exe ? exe : msi, k.program,
                                          k.pemasang, k.systemroot);
    EXPECT_EQ(p.berkas, k.harap.berkas) << k.nama;
    EXPECT_EQ(p.argumen, k.harap.argumen) << k.nama;
  }
}

class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    char templat[] = "/tmp/pembaruan-peluncur-XXXXXX";
    // mkdtemp replaces the X characters in place, so templat must be a writable array.
    dir = mkdtemp(templat);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Reads in binary mode so that installer bytes, including the NUL in the Exe sample, compare
  // exactly.
  static std::string baca(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path dir;
};

TEST_F(Folder, WritesTheInstallerToANewFileWithItsExtension) {
  const Pemasang exe{JenisPemasang::Exe, std::string("MZ\0\1", 4)}, msi{JenisPemasang::Msi, "\xD0\xCF"};
  // Two writes of the same installer must land in different files, because each name is drawn
  // fresh by mkostemps.
  auto a = tulis_pemasang(exe, dir), b = tulis_pemasang(exe, dir), c = tulis_pemasang(msi, dir);
  ASSERT_TRUE(a && b && c);
  EXPECT_NE(a.value(), b.value());
  EXPECT_EQ(fs::path(a.value()).extension(), ".exe");
  EXPECT_EQ(fs::path(c.value()).extension(), ".msi");
  EXPECT_EQ(fs::path(a.value()).parent_path(), dir);
  EXPECT_EQ(baca(a.value()), exe.isi);
  EXPECT_EQ(baca(c.value()), msi.isi);
  // Only the Exe file is widened to owner read, write and execute; the Msi file keeps the 0600 it
  // was created with.
  EXPECT_EQ(fs::status(a.value()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(c.value()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // A folder that does not exist makes the file creation fail before anything is written.
  auto gagal = tulis_pemasang(exe, (dir / "tidak-ada").string());
  ASSERT_FALSE(gagal);
  EXPECT_TRUE(gagal.error().starts_with("cannot create a temporary file in ")) << gagal.error();
}

TEST_F(Folder, StartsTheFileWithItsArgumentVector) {
  const fs::path catatan = dir / "argumen.txt";
  const fs::path skrip = dir / "pemasang.exe";
  {
    std::ofstream out(skrip);
    // The script writes to a .tmp file and renames it, so the polling loop never sees a
    // half-written record.
    out << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '" << catatan.string()
        << ".tmp'\nmv '" << catatan.string() << ".tmp' '" << catatan.string() << "'\n";
  }
  fs::permissions(skrip, fs::perms::owner_all);
  PeluncurProses peluncur;
  // The script brackets each argument. "$HOME", ";" and "*" coming back literally show that no
  // shell parsed the vector, and the embedded quotes come back unchanged.
  ASSERT_TRUE(peluncur.luncurkan({skrip.string(), {"/P", "\"dua kata\"", "$HOME", ";", "*"}}));
  // The child runs detached, so the test polls for the record every 20 ms for up to ten seconds.
  const auto akhir = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(catatan) && std::chrono::steady_clock::now() < akhir)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(baca(catatan), "[/P][\"dua kata\"][$HOME][;][*]");

  // A missing file makes posix_spawnp itself fail, and the message carries its error text.
  auto gagal = peluncur.luncurkan({(dir / "tidak-ada.exe").string(), {}});
  ASSERT_FALSE(gagal);
  EXPECT_EQ(gagal.error(),
            "cannot start " + (dir / "tidak-ada.exe").string() + ": No such file or directory");
}

}  // namespace
}  // namespace pembaruan
