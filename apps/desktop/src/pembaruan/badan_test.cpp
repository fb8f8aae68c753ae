#include "badan.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>

#include "http.hpp"
#include "shell/testing/loopback_http.hpp"
#include "shell/testing/redirect_shapes.hpp"
#include "shell/testing/wire_http.hpp"
#include "testing/arsip_zip.hpp"
#include "testing/tanda_tangan.hpp"
#include "versi.hpp"

namespace pembaruan {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using pembaruan_uji::Penanda;
using testing_http::LoopbackHttp;
using testing_http::Reply;
using testing_http::SeenRequest;
using namespace std::chrono_literals;

const std::string kExe = "MZ\x90" + std::string(4096, 'e');
const std::string kMsi = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(4096, 'm');

/// Records what would have been started, and can refuse.
struct PeluncurPalsu final : PeluncurPemasang {
  std::vector<Peluncuran> diluncurkan;
  std::optional<std::string> tolak;
  shell::Status luncurkan(const Peluncuran& p) override {
    if (tolak) return shell::fail(*tolak);
    diluncurkan.push_back(p);
    return shell::ok();
  }
};

class PerintahPembaruan : public ::testing::Test {
 protected:
  void SetUp() override {
    char templat[] = "/tmp/pembaruan-badan-XXXXXX";
    folder = mkdtemp(templat);
    sekitar.pengaturan = {{"endpoints", json::array()},
                          {"dangerousInsecureTransportProtocol", true},
                          {"pubkey", kunci.kunci_publik()},
                          {"windows", {{"installMode", "passive"}, {"installerArgs", json::array()}}}};
    sekitar.versi_berjalan = urai_versi("0.7.7").value();
    sekitar.argumen = {"--automation", "dua kata"};
    sekitar.pemasangan.peluncur = peluncur;
    sekitar.pemasangan.keluar = [this](int status) { keluar.push_back(status); };
    sekitar.pemasangan.folder_sementara = folder.string();
  }
  void TearDown() override { fs::remove_all(folder); }

  void sajikan(const std::string& jalur, Reply r) {
    std::lock_guard lock(m);
    jawaban[jalur] = std::move(r);
  }
  void manifest(json isi) { sajikan("/unduh/pembaruan-windows.json", {200, "OK", {}, isi.dump()}); }
  /// A manifest offering `paket` at /paket, signed by `penanda`.
  void tawarkan(const std::string& paket, const Penanda& penanda, bool prahash = true) {
    sajikan("/paket", {200, "OK", {{"Content-Type", "application/octet-stream"}}, paket});
    manifest({{"version", "0.8.0"},
              {"platforms",
               {{"windows-x86_64-nsis",
                 {{"url", server.url("/paket")}, {"signature", penanda.tanda_tangani(paket, prahash)}}}}}});
  }
  std::vector<SeenRequest> ke(const std::string& target) {
    std::vector<SeenRequest> out;
    for (auto& r : server.requests())
      if (r.target == target) out.push_back(r);
    return out;
  }
  std::vector<fs::path> berkas_sementara() const {
    return {fs::directory_iterator(folder), fs::directory_iterator()};
  }
  static std::string baca(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  /// The answer of an asynchronous command body, waited for.
  template <class Hasil, class Mulai>
  static Hasil tunggu(Mulai mulai) {
    auto janji = std::make_shared<std::promise<Hasil>>();
    auto hasil = janji->get_future();
    mulai([janji](Hasil h) { janji->set_value(std::move(h)); });
    if (hasil.wait_for(30s) != std::future_status::ready) return shell::fail("no answer within 30 s");
    return hasil.get();
  }
  shell::Result<nlohmann::ordered_json> cek(const std::string& server_teks) {
    return tunggu<shell::Result<nlohmann::ordered_json>>(
        [&](auto selesai) { cek_pembaruan(runtime, server_teks, tertunda, sekitar, std::move(selesai)); });
  }
  shell::Status pasang() {
    return tunggu<shell::Status>(
        [&](auto selesai) { pasang_pembaruan(runtime, tertunda, sekitar, std::move(selesai)); });
  }
  shell::Result<nlohmann::ordered_json> cek() { return cek(server.url("/kasir/index.html?cabang=2#atas")); }
  /// A pending update that a check must not touch when it fails.
  void simpan_lama() {
    pembaruan::Pembaruan lama;
    lama.versi = "0.7.9";
    lama.url = "http://lama.invalid/paket";
    tertunda.ganti(lama);
  }

  std::mutex m;
  std::map<std::string, Reply> jawaban;
  LoopbackHttp server{[this](const SeenRequest& r) {
    std::lock_guard lock(m);
    auto it = jawaban.find(r.target);
    return it == jawaban.end() ? Reply{404, "Not Found", {}, "tidak ada"} : it->second;
  }};
  Penanda kunci;
  std::shared_ptr<PeluncurPalsu> peluncur = std::make_shared<PeluncurPalsu>();
  std::vector<int> keluar;
  fs::path folder;
  Tertunda tertunda;
  Sekitar sekitar;
  // Stopped first: it ends the transfers still waiting on the servers.
  shell::Runtime runtime;
};

TEST_F(PerintahPembaruan, ANewerVersionIsAnsweredAndKeptPending) {
  manifest({{"version", "v0.8.0"},
            {"notes", "Perbaikan cetak.\nLebih cepat."},
            {"pub_date", "2024-05-01T08:00:00Z"},
            {"platforms",
             {{"windows-x86_64-nsis", {{"url", "https://unduh.example/p.exe"}, {"signature", "c2ln"}}}}}});
  auto jawab = cek();
  ASSERT_TRUE(jawab) << jawab.error();
  EXPECT_EQ(jawab->dump(), R"({"versi":"0.8.0","catatan":"Perbaikan cetak.\nLebih cepat."})");

  auto simpan = tertunda.salin();
  ASSERT_TRUE(simpan);
  EXPECT_EQ(simpan->versi, "0.8.0");
  EXPECT_EQ(simpan->url, "https://unduh.example/p.exe");
  EXPECT_EQ(simpan->signature, "c2ln");
  EXPECT_EQ(simpan->pengaturan, sekitar.pengaturan);
  EXPECT_EQ(simpan->argumen, sekitar.argumen);

  // One GET of the manifest on the same origin, path replaced, query and fragment dropped.
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/unduh/pembaruan-windows.json");
  EXPECT_EQ(seen[0].all("Accept"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(seen[0].header("User-Agent"), user_agent_pembaru());
  EXPECT_TRUE(seen[0].header("User-Agent").starts_with("lintara-pembaruan/"));
}

TEST_F(PerintahPembaruan, EachCheckOutcomeAndWhatItDoesToThePendingUpdate) {
  const json entri = {{"url", "https://unduh.example/nsis.exe"}, {"signature", "c2ln"}};
  const json entri_w = {{"url", "https://unduh.example/w.msi"}, {"signature", "c2ln"}};
  enum Tertunda_ { Kosong, Tetap, Baru };
  struct Kasus {
    const char* nama;
    std::optional<Reply> balas;  // nothing: no server involved
    std::string jawab;           // the answer's JSON, or the failure
    bool ok;
    Tertunda_ sesudah;
    std::string url = {};
  };
  auto m = [](json j) { return Reply{200, "OK", {{"Content-Type", "application/json"}}, j.dump()}; };
  const Kasus kasus[] = {
      {"equal version", m({{"version", "0.7.7"}, {"platforms", {{"windows-x86_64", entri}}}}), "null", true,
       Kosong},
      {"older version", m({{"version", "0.7.6"}, {"url", "https://u/x"}, {"signature", "s"}}), "null", true,
       Kosong},
      {"pre-release of the running version",
       m({{"version", "0.7.7-rc.1"}, {"url", "https://u/x"}, {"signature", "s"}}), "null", true, Kosong},
      {"only build metadata added", m({{"version", "0.7.7+2"}, {"url", "https://u/x"}, {"signature", "s"}}),
       R"({"versi":"0.7.7+2","catatan":null})", true, Baru, "https://u/x"},
      {"leading v, no notes", m({{"version", "v0.9.0"}, {"platforms", {{"windows-x86_64-nsis", entri}}}}),
       R"({"versi":"0.9.0","catatan":null})", true, Baru, "https://unduh.example/nsis.exe"},
      {"version under name", m({{"name", "0.9.0"}, {"platforms", {{"windows-x86_64-nsis", entri}}}}),
       R"({"versi":"0.9.0","catatan":null})", true, Baru, "https://unduh.example/nsis.exe"},
      {"only windows-x86_64", m({{"version", "0.9.0"}, {"platforms", {{"windows-x86_64", entri_w}}}}),
       R"({"versi":"0.9.0","catatan":null})", true, Baru, "https://unduh.example/w.msi"},
      {"both keys",
       m({{"version", "0.9.0"},
          {"platforms", {{"windows-x86_64", entri_w}, {"windows-x86_64-nsis", entri}}}}),
       R"({"versi":"0.9.0","catatan":null})", true, Baru, "https://unduh.example/nsis.exe"},
      {"neither key, older", m({{"version", "0.1.0"}, {"platforms", {{"darwin-x86_64", entri}}}}),
       "Pembaruan tidak bisa diperiksa: the manifest's `platforms` has no entry for `windows-x86_64-nsis` or "
       "`windows-x86_64`",
       false, Tetap},
      {"204", Reply{204, "No Content", {}, ""}, "null", true, Kosong},
      {"500", Reply{500, "Internal Server Error", {}, "{}"},
       "Pembaruan tidak bisa diperiksa: the update site answered with status 500 Internal Server Error",
       false, Tetap},
      {"404", Reply{404, "Not Found", {}, ""},
       "Pembaruan tidak bisa diperiksa: the update site answered with status 404 Not Found", false, Tetap},
      {"not a manifest", Reply{200, "OK", {}, "<html></html>"},
       "Pembaruan tidak bisa diperiksa: the manifest is not valid JSON", false, Tetap},
  };
  for (const Kasus& k : kasus) {
    SCOPED_TRACE(k.nama);
    simpan_lama();
    sajikan("/unduh/pembaruan-windows.json", *k.balas);
    auto jawab = cek();
    ASSERT_EQ(jawab.ok(), k.ok) << (jawab ? jawab->dump() : jawab.error());
    EXPECT_EQ(jawab ? jawab->dump() : jawab.error(), k.jawab);
    auto simpan = tertunda.salin();
    switch (k.sesudah) {
      case Kosong:
        EXPECT_FALSE(simpan);
        break;
      case Tetap:
        ASSERT_TRUE(simpan);
        EXPECT_EQ(simpan->versi, "0.7.9");
        break;
      case Baru:
        ASSERT_TRUE(simpan);
        EXPECT_EQ(simpan->url, k.url);
        break;
    }
  }
}

TEST_F(PerintahPembaruan, AnEqualVersionLeavesNothingToInstall) {
  simpan_lama();
  manifest({{"version", "0.7.7"}, {"url", "https://u/x"}, {"signature", "s"}});
  auto jawab = cek();
  ASSERT_TRUE(jawab) << jawab.error();
  EXPECT_TRUE(jawab->is_null());
  auto hasil_pasang = pasang();
  ASSERT_FALSE(hasil_pasang);
  EXPECT_EQ(hasil_pasang.error(), "Belum ada pembaruan. Periksa lagi.");
  EXPECT_TRUE(peluncur->diluncurkan.empty());
}

TEST_F(PerintahPembaruan, ChecksThatFailBeforeAnyRequestLeaveThePendingUpdate) {
  struct Kasus {
    const char* nama;
    std::string server;
    bool hanya_https;
    std::string galat;
  };
  const Kasus kasus[] = {
      {"bare host", "toko.example", false,
       "Alamat server tidak valid: the address is not absolute (missing-scheme-non-relative-URL)"},
      {"host and port", "toko.example:8080", false,
       "Alamat server tidak valid: the address is not absolute (missing-scheme-non-relative-URL)"},
      {"another scheme", "foo://toko/", false,
       "Pemeriksa pembaruan tidak bisa disiapkan: the update address must use http or https: "
       "foo://toko/unduh/pembaruan-windows.json"},
      {"plain http not allowed", server.url("/"), true,
       "Pemeriksa pembaruan tidak bisa disiapkan: the update address must use https unless plain http is "
       "allowed: " +
           server.url("/unduh/pembaruan-windows.json")},
      {"not http", "ftp://toko.example/", false,
       "Pemeriksa pembaruan tidak bisa disiapkan: the update address must use http or https: "
       "ftp://toko.example/unduh/pembaruan-windows.json"},
  };
  for (const Kasus& k : kasus) {
    simpan_lama();
    sekitar.pengaturan["dangerousInsecureTransportProtocol"] = !k.hanya_https;
    auto jawab = cek(k.server);
    ASSERT_FALSE(jawab) << k.nama;
    EXPECT_EQ(jawab.error(), k.galat) << k.nama;
    ASSERT_TRUE(tertunda.salin()) << k.nama;
    EXPECT_EQ(tertunda.salin()->versi, "0.7.9") << k.nama;
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(PerintahPembaruan, EachFormOfTheSiteAddressReachesTheSameManifest) {
  const std::string port = std::to_string(server.port());
  manifest({{"version", "0.8.0"}, {"url", "https://u/x"}, {"signature", "s"}});
  const std::string kasus[] = {
      "http:127.0.0.1:" + port,
      "http:\\\\127.0.0.1:" + port + "\\situs",
      "http://127.0.0.1.:" + port + "/",
      "HTTP://0x7f.1:" + port + "/kasir?x#y",
      "http://kasir:r%40hasia@2130706433:" + port,
  };
  for (const std::string& k : kasus) {
    auto jawab = cek(k);
    ASSERT_TRUE(jawab) << k << ": " << jawab.error();
    EXPECT_EQ(jawab->dump(), R"({"versi":"0.8.0","catatan":null})") << k;
  }
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), std::size(kasus));
  for (const auto& r : seen) {
    EXPECT_EQ(r.target, "/unduh/pembaruan-windows.json");
    EXPECT_EQ(r.header("Host"), "127.0.0.1:" + port);
  }
  // The user information goes as the request's credentials, decoded.
  EXPECT_EQ(seen.back().header("Authorization"), "Basic a2FzaXI6ckBoYXNpYQ==");
}

TEST_F(PerintahPembaruan, ASilentSiteFailsTheCheckAfterItsTimeOut) {
  simpan_lama();
  Reply diam;
  diam.never = true;
  sajikan("/unduh/pembaruan-windows.json", diam);
  sekitar.batas_waktu = 300ms;
  auto jawab = cek();
  ASSERT_FALSE(jawab);
  EXPECT_TRUE(jawab.error().starts_with("Pembaruan tidak bisa diperiksa: ")) << jawab.error();
  EXPECT_EQ(tertunda.salin()->versi, "0.7.9");
}

TEST_F(PerintahPembaruan, InstallsEachKindThroughItsCommandLineAndExits) {
  struct Kasus {
    const char* nama;
    std::string paket, pemasang, ekstensi;
    std::optional<std::string> systemroot;
    std::function<Peluncuran(const std::string& jalur)> harap;
  };
  const Kasus kasus[] = {
      {"executable", kExe, kExe, ".exe", std::nullopt,
       [](const std::string& j) {
         return Peluncuran{j, {"/P", "/UPDATE", "/R", "/ARGS", "--automation", "\"dua kata\""}};
       }},
      {"windows installer", kMsi, kMsi, ".msi", "/win",
       [](const std::string& j) {
         return Peluncuran{"/win/System32/msiexec.exe",
                           {"/i", j, "/passive", "/promptrestart", "AUTOLAUNCHAPP=True",
                            "LAUNCHAPPARGS=\"--automation \"\"dua kata\"\"\""}};
       }},
      {"zip holding an executable", pembaruan_uji::buat_zip({{"Lintara_0.8.0_x64-setup.exe", kExe}}), kExe,
       ".exe", std::nullopt,
       [](const std::string& j) {
         return Peluncuran{j, {"/P", "/UPDATE", "/R", "/ARGS", "--automation", "\"dua kata\""}};
       }},
  };
  for (const Kasus& k : kasus) {
    SCOPED_TRACE(k.nama);
    for (auto& f : berkas_sementara()) fs::remove(f);
    peluncur->diluncurkan.clear();
    keluar.clear();
    sekitar.pemasangan.systemroot = k.systemroot;
    tawarkan(k.paket, kunci);
    ASSERT_TRUE(cek());
    auto hasil_pasang = pasang();
    ASSERT_TRUE(hasil_pasang) << hasil_pasang.error();

    auto berkas = berkas_sementara();
    ASSERT_EQ(berkas.size(), 1u);
    EXPECT_EQ(berkas[0].extension(), k.ekstensi);
    EXPECT_EQ(baca(berkas[0]), k.pemasang);
    ASSERT_EQ(peluncur->diluncurkan.size(), 1u);
    EXPECT_EQ(peluncur->diluncurkan[0], k.harap(berkas[0].string()));
    EXPECT_EQ(keluar, std::vector<int>{0});
  }
  auto unduhan = ke("/paket");
  ASSERT_FALSE(unduhan.empty());
  EXPECT_EQ(unduhan[0].all("Accept"), std::vector<std::string>{"application/octet-stream"});
  EXPECT_EQ(unduhan[0].header("User-Agent"), user_agent_pembaru());
}

// The manifest and the package each behind a redirect whose body goes on
// and on (no length, the connection's end to mark it): each redirect is
// followed as soon as its head is in, so the check answers at once, and
// the package arrives and its installer starts.
TEST_F(PerintahPembaruan, RedirectsWhoseBodiesGoOnAreFollowedAtOnce) {
  testing_http::WireHttp pengalih([this](const testing_http::WireRequest& r) {
    return testing_http::streaming("HTTP/1.1 302 Found\r\nLocation: " + server.url(r.target) +
                                   "\r\nConnection: close\r\n\r\n");
  });
  sajikan("/paket", {200, "OK", {{"Content-Type", "application/octet-stream"}}, kMsi});
  manifest({{"version", "0.8.0"},
            {"platforms",
             {{"windows-x86_64-nsis",
               {{"url", pengalih.url("/paket")}, {"signature", kunci.tanda_tangani(kMsi)}}}}}});

  const auto mulai = std::chrono::steady_clock::now();
  auto jawab = cek(pengalih.url("/"));
  EXPECT_LT(std::chrono::steady_clock::now() - mulai, 1s);
  ASSERT_TRUE(jawab) << jawab.error();
  EXPECT_EQ(jawab->dump(), R"({"versi":"0.8.0","catatan":null})");

  auto hasil = pasang();
  ASSERT_TRUE(hasil) << hasil.error();
  ASSERT_EQ(peluncur->diluncurkan.size(), 1u);
  EXPECT_EQ(keluar, std::vector<int>{0});
  ASSERT_EQ(berkas_sementara().size(), 1u);
  EXPECT_EQ(baca(berkas_sementara()[0]), kMsi);
  const auto dialihkan = pengalih.requests();
  ASSERT_EQ(dialihkan.size(), 2u);
  EXPECT_EQ(dialihkan[0].target, "/unduh/pembaruan-windows.json");
  EXPECT_EQ(dialihkan[1].target, "/paket");
}

// A redirect whose Location comes only in a chunked trailer, after its
// body, is no redirect: the check makes one request and fails as for a 3xx
// without a Location, and the pending update stays.
TEST_F(PerintahPembaruan, ALocationInATrailerFailsTheCheckAsA3xxWithoutOne) {
  manifest({{"version", "0.8.0"}, {"url", server.url("/paket")}, {"signature", "c2ln"}});
  const std::pair<int, const char*> statuses[] = {
      {301, "Moved Permanently"}, {302, "Found"}, {300, "Multiple Choices"}};
  for (const auto& [status, reason] : statuses) {
    const std::string status_line = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    for (const bool trailer : {true, false}) {
      SCOPED_TRACE(status_line + (trailer ? "with the trailer" : "without a Location"));
      testing_http::WireHttp site([&](const testing_http::WireRequest&) {
        return testing_http::at_once(
            status_line + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n" +
            (trailer ? "Location: " + server.url("/unduh/pembaruan-windows.json") + "\r\n" : "") + "\r\n");
      });
      simpan_lama();
      auto jawab = cek(site.url("/"));
      ASSERT_FALSE(jawab) << jawab->dump();
      EXPECT_EQ(jawab.error(), "Pembaruan tidak bisa diperiksa: the update site answered with status " +
                                   std::to_string(status) + " " + reason);
      EXPECT_EQ(site.requests().size(), 1u);
      ASSERT_TRUE(tertunda.salin());
      EXPECT_EQ(tertunda.salin()->versi, "0.7.9");
    }
  }
  EXPECT_TRUE(ke("/unduh/pembaruan-windows.json").empty());
}

TEST_F(PerintahPembaruan, AProgramStartedWithoutArgumentsPassesNone) {
  sekitar.argumen.clear();
  tawarkan(kExe, kunci, false);
  ASSERT_TRUE(cek());
  ASSERT_TRUE(pasang());
  ASSERT_EQ(peluncur->diluncurkan.size(), 1u);
  EXPECT_EQ(peluncur->diluncurkan[0].argumen, (std::vector<std::string>{"/P", "/UPDATE", "/R", "/ARGS"}));
}

TEST_F(PerintahPembaruan, RefusedPackagesAreNeverWrittenOrStarted) {
  Penanda lain;
  struct Kasus {
    const char* nama;
    std::function<void()> siapkan;
    std::string galat;
  };
  const Kasus kasus[] = {
      {"altered after signing",
       [&] {
         tawarkan(kExe, kunci);
         std::string diubah = kExe;
         diubah[2000] = 'X';
         sajikan("/paket", {200, "OK", {}, diubah});
       },
       "Pembaruan gagal dipasang: The signature verification failed"},
      {"signed with another key", [&] { tawarkan(kExe, lain); },
       "Pembaruan gagal dipasang: The signature was created with a different key than the one provided"},
      {"signature not minisign",
       [&] {
         manifest({{"version", "0.8.0"}, {"url", server.url("/paket")}, {"signature", "c2VtYmFyYW5n"}});
         sajikan("/paket", {200, "OK", {}, kExe});
       },
       "Pembaruan gagal dipasang: Invalid encoding in minisign data"},
      {"no known kind", [&] { tawarkan("#!/bin/sh\nrm -rf /\n", kunci); },
       "Pembaruan gagal dipasang: invalid updater binary format"},
  };
  for (const Kasus& k : kasus) {
    k.siapkan();
    ASSERT_TRUE(cek()) << k.nama;
    auto hasil_pasang = pasang();
    ASSERT_FALSE(hasil_pasang) << k.nama;
    EXPECT_EQ(hasil_pasang.error(), k.galat) << k.nama;
    EXPECT_TRUE(peluncur->diluncurkan.empty()) << k.nama;
    EXPECT_TRUE(keluar.empty()) << k.nama;
    EXPECT_TRUE(berkas_sementara().empty()) << k.nama;
    EXPECT_TRUE(tertunda.salin()) << k.nama;
  }
}

TEST_F(PerintahPembaruan, AFailedDownloadKeepsThePendingUpdateForAnotherTry) {
  tawarkan(kExe, kunci);
  ASSERT_TRUE(cek());
  const std::pair<Reply, const char*> kasus[] = {
      {{404, "Not Found", {}, "tidak ada"}, "Download request failed with status: 404 Not Found"},
      // A status without a standard reason phrase: the number alone.
      {{599, "Gagal", {}, ""}, "Download request failed with status: 599"},
  };
  for (const auto& [balas, galat] : kasus) {
    sajikan("/paket", balas);
    auto gagal = pasang();
    ASSERT_FALSE(gagal);
    EXPECT_EQ(gagal.error(), std::string("Pembaruan gagal dipasang: ") + galat);
    ASSERT_TRUE(tertunda.salin());
  }

  sajikan("/paket", {200, "OK", {}, kExe});
  ASSERT_TRUE(pasang());
  EXPECT_EQ(ke("/paket").size(), std::size(kasus) + 1);
  EXPECT_EQ(peluncur->diluncurkan.size(), 1u);
}

TEST_F(PerintahPembaruan, ADownloadThatReceivesNothingForTheLimitFails) {
  sekitar.pemasangan.batas_diam = 500ms;
  Reply diam;
  diam.never = true;
  Reply terputus{200, "OK", {}, kExe.substr(0, 100)};
  terputus.announced = kExe.size();
  const std::pair<const char*, Reply> kasus[] = {{"no answer at all", diam},
                                                 {"the head and a part of the body", terputus}};
  for (const auto& [nama, balas] : kasus) {
    SCOPED_TRACE(nama);
    // The package's own site, which holds the connection until it goes away.
    auto penahan = std::make_unique<LoopbackHttp>([&balas](const SeenRequest&) { return balas; });
    manifest(
        {{"version", "0.8.0"}, {"url", penahan->url("/paket")}, {"signature", kunci.tanda_tangani(kExe)}});
    ASSERT_TRUE(cek());
    auto unduhan = std::async(std::launch::async, [this] { return pasang(); });
    if (unduhan.wait_for(30s) != std::future_status::ready) {
      penahan.reset();
      FAIL() << "the stalled download did not end";
    }
    auto hasil = unduhan.get();
    ASSERT_FALSE(hasil);
    EXPECT_EQ(hasil.error(), "Pembaruan gagal dipasang: no data received for 500 ms");
    EXPECT_TRUE(peluncur->diluncurkan.empty());
    EXPECT_TRUE(berkas_sementara().empty());
    EXPECT_TRUE(tertunda.salin());
  }
}

TEST_F(PerintahPembaruan, ASlowDownloadThatKeepsReceivingIsNotCutOff) {
  // Eight parts a quarter of the limit apart: twice the limit in all.
  sekitar.pemasangan.batas_diam = 1s;
  tawarkan(kExe, kunci);
  ASSERT_TRUE(cek());
  Reply pelan{200, "OK", {}, kExe};
  pelan.pieces = 8;
  pelan.gap = 250ms;
  sajikan("/paket", pelan);
  auto hasil = pasang();
  ASSERT_TRUE(hasil) << hasil.error();
  ASSERT_EQ(peluncur->diluncurkan.size(), 1u);
  EXPECT_EQ(baca(berkas_sementara().at(0)), kExe);
}

TEST_F(PerintahPembaruan, AnInstallerThatCannotStartIsReportedAndItsFileRemoved) {
  tawarkan(kMsi, kunci);
  ASSERT_TRUE(cek());
  peluncur->tolak = "cannot start msiexec.exe: No such file or directory";
  auto hasil_pasang = pasang();
  ASSERT_FALSE(hasil_pasang);
  EXPECT_EQ(hasil_pasang.error(),
            "Pembaruan gagal dipasang: cannot start msiexec.exe: No such file or directory");
  EXPECT_TRUE(keluar.empty());
  EXPECT_TRUE(berkas_sementara().empty());
  EXPECT_TRUE(tertunda.salin());
}

TEST_F(PerintahPembaruan, ACheckRunsWhileADownloadIsUnderWay) {
  // The package's site sends its head, then holds the rest back.
  auto penahan = std::make_unique<LoopbackHttp>([](const SeenRequest&) {
    Reply r;
    r.body = "MZ";
    r.announced = 1 << 20;
    return r;
  });
  manifest({{"version", "0.8.0"}, {"url", penahan->url("/paket")}, {"signature", kunci.tanda_tangani(kExe)}});
  ASSERT_TRUE(cek());
  auto unduhan = std::async(std::launch::async, [this] { return pasang(); });
  ASSERT_TRUE(penahan->wait_requests(1, 10s));

  manifest({{"version", "0.7.7"}, {"url", "https://u/x"}, {"signature", "s"}});
  auto jawab = std::async(std::launch::async, [this] { return cek(); });
  ASSERT_EQ(jawab.wait_for(10s), std::future_status::ready);
  auto hasil = jawab.get();
  ASSERT_TRUE(hasil) << hasil.error();
  EXPECT_TRUE(hasil->is_null());
  EXPECT_FALSE(tertunda.salin());
  EXPECT_EQ(unduhan.wait_for(0s), std::future_status::timeout);

  penahan.reset();  // ends the held download
  ASSERT_EQ(unduhan.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(unduhan.get());
  EXPECT_TRUE(peluncur->diluncurkan.empty());
}

}  // namespace
}  // namespace pembaruan
