#include "perintah.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <optional>

#include "pembaruan/badan.hpp"
#include "pembaruan/versi.hpp"
#include "shell/http/curl_loop.hpp"
#include "shell/testing/loopback_http.hpp"

namespace kasir {
namespace {

using json = nlohmann::ordered_json;

struct Jawaban {
  bool ok = false;
  json nilai;
};

/// Bodies that record what reached them; prints wait for `lepas` so two
/// calls can be in flight together.
struct BadanUji {
  std::mutex kunci;
  std::vector<std::string> jejak;
  std::shared_future<void> lepas = [] {
    std::promise<void> p;
    p.set_value();
    return p.get_future().share();
  }();

  BadanPerintah badan() {
    BadanPerintah b;
    b.daftar_printer = [this]() -> shell::Result<json> {
      catat("daftar_printer");
      return json{{"printers", {"A"}}, {"bawaan", nullptr}};
    };
    b.cetak_raw = [this](std::string printer, std::vector<std::uint8_t> data,
                         std::function<void(shell::Status)> selesai) {
      catat("cetak_raw " + printer + " " + std::to_string(data.size()));
      lepas.wait();
      if (printer == "rusak") return selesai(shell::fail("Struk tidak terkirim ke printer (kode 5)"));
      selesai(shell::ok());
    };
    b.cek_pembaruan = [this](const std::string& server, std::function<void(shell::Result<json>)> selesai) {
      catat("cek_pembaruan " + server);
      selesai(json(nullptr));
    };
    b.pasang_pembaruan = [this](std::function<void(shell::Status)> selesai) {
      catat("pasang_pembaruan");
      selesai(shell::fail("Belum ada pembaruan. Periksa lagi."));
    };
    return b;
  }
  void catat(std::string s) {
    std::lock_guard lock(kunci);
    jejak.push_back(std::move(s));
  }
};

struct Panggilan {
  shell::Invoke call;
  std::future<Jawaban> jawaban;
};

Panggilan buat(std::string nama, json args) {
  auto janji = std::make_shared<std::promise<Jawaban>>();
  Panggilan p;
  p.jawaban = janji->get_future();
  p.call.command = std::move(nama);
  p.call.args = std::move(args);
  p.call.responder = std::make_shared<shell::FunctionResponder>([janji](bool ok, json v) {
    janji->set_value({ok, std::move(v)});
  });
  return p;
}

Jawaban tunggu(std::future<Jawaban>& f) {
  if (f.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "no answer within 5 s";
    return {};
  }
  return f.get();
}

struct Kasus {
  const char* nama;
  const char* perintah;
  json args;
  bool ditangani;
  bool ok;
  json jawaban;
  const char* jejak;  // what reached a body, or "" for nothing
};

void PrintTo(const Kasus& k, std::ostream* os) { *os << k.nama; }

class Penangan : public ::testing::TestWithParam<Kasus> {};

TEST_P(Penangan, AnswersAsTheTableSays) {
  const Kasus& k = GetParam();
  shell::Runtime runtime;
  BadanUji uji;
  BadanPerintah badan = uji.badan();
  Panggilan p = buat(k.perintah, k.args);
  const bool ditangani = tangani(p.call, badan, runtime);
  ASSERT_EQ(ditangani, k.ditangani);
  if (ditangani) {
    Jawaban j = tunggu(p.jawaban);
    EXPECT_EQ(j.ok, k.ok);
    EXPECT_EQ(j.nilai, k.jawaban);
  }
  std::lock_guard lock(uji.kunci);
  if (std::string(k.jejak).empty()) {
    EXPECT_TRUE(uji.jejak.empty());
  } else {
    ASSERT_EQ(uji.jejak.size(), 1u);
    EXPECT_EQ(uji.jejak[0], k.jejak);
  }
}

const std::string kSalahData = "invalid args `data` for command `cetak_raw`: ";

INSTANTIATE_TEST_SUITE_P(
    Tabel, Penangan,
    ::testing::Values(
        Kasus{"daftar",
              "daftar_printer",
              json::object(),
              true,
              true,
              {{"printers", {"A"}}, {"bawaan", nullptr}},
              "daftar_printer"},
        Kasus{"daftar_ignores_args",
              "daftar_printer",
              {{"x", 1}},
              true,
              true,
              {{"printers", {"A"}}, {"bawaan", nullptr}},
              "daftar_printer"},
        Kasus{"cetak",
              "cetak_raw",
              {{"printer", "P"}, {"data", {27, 64, 255, 0}}},
              true,
              true,
              nullptr,
              "cetak_raw P 4"},
        Kasus{"cetak_empty_data",
              "cetak_raw",
              {{"printer", "P"}, {"data", json::array()}},
              true,
              true,
              nullptr,
              "cetak_raw P 0"},
        Kasus{"cetak_extra_keys",
              "cetak_raw",
              {{"printer", "P"}, {"data", {1}}, {"lain", true}},
              true,
              true,
              nullptr,
              "cetak_raw P 1"},
        Kasus{"cetak_body_fails",
              "cetak_raw",
              {{"printer", "rusak"}, {"data", {1}}},
              true,
              false,
              "Struk tidak terkirim ke printer (kode 5)",
              "cetak_raw rusak 1"},
        Kasus{
            "cetak_no_printer",
            "cetak_raw",
            {{"data", {1}}},
            true,
            false,
            "invalid args `printer` for command `cetak_raw`: command cetak_raw missing required key printer",
            ""},
        Kasus{"cetak_no_data",
              "cetak_raw",
              {{"printer", "P"}},
              true,
              false,
              kSalahData + "command cetak_raw missing required key data",
              ""},
        Kasus{
            "cetak_first_bad_is_named", "cetak_raw", json::object(), true, false,
            "invalid args `printer` for command `cetak_raw`: command cetak_raw missing required key printer",
            ""},
        Kasus{"cetak_printer_number",
              "cetak_raw",
              {{"printer", 7}, {"data", {1}}},
              true,
              false,
              "invalid args `printer` for command `cetak_raw`: [json.exception.type_error.302] type must be "
              "string, but is number",
              ""},
        Kasus{"cetak_256",
              "cetak_raw",
              {{"printer", "P"}, {"data", {1, 256}}},
              true,
              false,
              kSalahData + "invalid value: integer `256` at index 1, expected u8",
              ""},
        Kasus{"cetak_negative",
              "cetak_raw",
              {{"printer", "P"}, {"data", {-1}}},
              true,
              false,
              kSalahData + "invalid value: integer `-1` at index 0, expected u8",
              ""},
        Kasus{"cetak_fraction",
              "cetak_raw",
              {{"printer", "P"}, {"data", {1.5}}},
              true,
              false,
              kSalahData + "invalid type: floating point `1.5` at index 0, expected u8",
              ""},
        Kasus{"cetak_string_data",
              "cetak_raw",
              {{"printer", "P"}, {"data", "ABC"}},
              true,
              false,
              kSalahData + "type must be array of bytes, but is string",
              ""},
        Kasus{"cetak_string_in_data",
              "cetak_raw",
              {{"printer", "P"}, {"data", {"1"}}},
              true,
              false,
              kSalahData + "invalid type: string at index 0, expected u8",
              ""},
        Kasus{"cek",
              "cek_pembaruan",
              {{"server", "http://x/"}},
              true,
              true,
              nullptr,
              "cek_pembaruan http://x/"},
        Kasus{"cek_no_server", "cek_pembaruan", json::object(), true, false,
              "invalid args `server` for command `cek_pembaruan`: command cek_pembaruan missing required key "
              "server",
              ""},
        Kasus{"pasang_ignores_args",
              "pasang_pembaruan",
              {{"a", 1}, {"b", "c"}},
              true,
              false,
              "Belum ada pembaruan. Periksa lagi.",
              "pasang_pembaruan"},
        Kasus{"capital_letter", "Daftar_printer", json::object(), false, false, nullptr, ""},
        Kasus{"same_length_other_name", "cetak_rax", json::object(), false, false, nullptr, ""},
        Kasus{"phone_command", "tepi_layar", json::object(), false, false, nullptr, ""},
        Kasus{"empty_name", "", json::object(), false, false, nullptr, ""}),
    [](const auto& info) { return std::string(info.param.nama); });

TEST(Penangan, TwoPrintsInFlightEachGetTheirOwnAnswer) {
  shell::Runtime runtime;
  BadanUji uji;
  std::promise<void> gerbang;
  uji.lepas = gerbang.get_future().share();
  BadanPerintah badan = uji.badan();
  Panggilan a = buat("cetak_raw", {{"printer", "rusak"}, {"data", {1}}});
  Panggilan b = buat("cetak_raw", {{"printer", "P"}, {"data", {1, 2}}});
  ASSERT_TRUE(tangani(a.call, badan, runtime));
  ASSERT_TRUE(tangani(b.call, badan, runtime));
  // Both bodies are running before either answers.
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard lock(uji.kunci);
      if (uji.jejak.size() == 2) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  {
    std::lock_guard lock(uji.kunci);
    ASSERT_EQ(uji.jejak.size(), 2u);
  }
  gerbang.set_value();
  Jawaban ja = tunggu(a.jawaban);
  Jawaban jb = tunggu(b.jawaban);
  EXPECT_FALSE(ja.ok);
  EXPECT_EQ(ja.nilai, "Struk tidak terkirim ke printer (kode 5)");
  EXPECT_TRUE(jb.ok);
  EXPECT_EQ(jb.nilai, nullptr);
}

// Update checks wait on the network loop until the site answers; a site that
// never answers must not hold up any other call, however few cores there are.
class DiBawahBeban : public ::testing::TestWithParam<std::size_t> {};

TEST_P(DiBawahBeban, CallsAnswerAtOnceWhileChecksWaitOnASilentSite) {
  constexpr int kPemeriksaan = 64;
  shell::Runtime runtime(GetParam());
  pembaruan::Tertunda tertunda;
  pembaruan::Sekitar sekitar;
  std::optional<testing_http::LoopbackHttp> situs;
  situs.emplace([](const testing_http::SeenRequest&) {
    testing_http::Reply r;
    r.never = true;
    return r;
  });
  sekitar.pengaturan = {{"dangerousInsecureTransportProtocol", true}, {"pubkey", "kunci"}};
  sekitar.versi_berjalan = pembaruan::urai_versi("0.7.7").value();
  BadanPerintah badan = BadanUji().badan();
  badan.cek_pembaruan = [&](const std::string& server, pembaruan::SelesaiCek selesai) {
    pembaruan::cek_pembaruan(runtime, server, tertunda, sekitar, std::move(selesai));
  };
  badan.pasang_pembaruan = [&](std::function<void(shell::Status)> selesai) {
    pembaruan::pasang_pembaruan(runtime, tertunda, sekitar, std::move(selesai));
  };

  std::vector<Panggilan> pemeriksaan;
  for (int i = 0; i < kPemeriksaan; ++i) {
    pemeriksaan.push_back(buat("cek_pembaruan", {{"server", situs->url("/")}}));
    ASSERT_TRUE(tangani(pemeriksaan.back().call, badan, runtime));
  }
  // As many as may connect to one host; the others wait for a connection.
  ASSERT_TRUE(situs->wait_requests(shell::CurlLoop::kConnectionsPerHost, std::chrono::seconds(5)))
      << "only " << situs->requests().size() << " checks reached the site";

  Panggilan pasang = buat("pasang_pembaruan", json::object());
  Panggilan cetak = buat("cetak_raw", json::object());
  ASSERT_TRUE(tangani(pasang.call, badan, runtime));
  ASSERT_TRUE(tangani(cetak.call, badan, runtime));
  ASSERT_EQ(pasang.jawaban.wait_for(std::chrono::milliseconds(100)), std::future_status::ready);
  ASSERT_EQ(cetak.jawaban.wait_for(std::chrono::milliseconds(100)), std::future_status::ready);
  EXPECT_EQ(pasang.jawaban.get().nilai, "Belum ada pembaruan. Periksa lagi.");
  EXPECT_EQ(cetak.jawaban.get().nilai,
            "invalid args `printer` for command `cetak_raw`: command cetak_raw missing required key printer");
  for (auto& p : pemeriksaan)
    EXPECT_EQ(p.jawaban.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  // The site goes away: every check now fails and answers.
  situs.reset();
  for (auto& p : pemeriksaan) EXPECT_FALSE(tunggu(p.jawaban).ok);
}

INSTANTIATE_TEST_SUITE_P(Inti, DiBawahBeban, ::testing::Values(std::size_t{2}, std::size_t{8}),
                         [](const auto& info) { return std::to_string(info.param) + "_inti"; });

}  // namespace
}  // namespace kasir
