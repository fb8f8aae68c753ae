#include "manifest.hpp"

#include <gtest/gtest.h>

#include "versi.hpp"

namespace pembaruan {
namespace {

struct Kasus {
  const char* nama;
  const char* body;
  const char* versi;  // null: refused
  const char* url_atau_galat;
};

class BacaManifest : public ::testing::TestWithParam<Kasus> {};

TEST_P(BacaManifest, ReadsTheEntryOrRefuses) {
  const Kasus& k = GetParam();
  auto m = baca_manifest(k.body);
  if (!k.versi) {
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error(), k.url_atau_galat);
    return;
  }
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(tulis_versi(m->versi), k.versi);
  EXPECT_EQ(m->url, k.url_atau_galat);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BacaManifest,
    ::testing::Values(
        Kasus{"nsis_first",
              R"({"version":"0.8.0","platforms":{"windows-x86_64":{"url":"https://a/w","signature":"s"},
                 "windows-x86_64-nsis":{"url":"https://a/n","signature":"s"}}})",
              "0.8.0", "https://a/n"},
        Kasus{"windows_only",
              R"({"version":"v0.8.0","platforms":{"darwin-aarch64":{"url":"https://a/d","signature":"s"},
                 "windows-x86_64":{"url":"https://a/w","signature":"s"}}})",
              "0.8.0", "https://a/w"},
        Kasus{"top_level",
              R"({"name":"1.0.0","pub_date":"2024-05-01T00:00:00Z","url":"https://a/t","signature":"s"})",
              "1.0.0", "https://a/t"},
        Kasus{"neither_key",
              R"({"version":"0.0.1","platforms":{"linux-x86_64":{"url":"https://a/l","signature":"s"}}})",
              nullptr,
              "the manifest's `platforms` has no entry for `windows-x86_64-nsis` or `windows-x86_64`"},
        Kasus{"no_version", R"({"url":"https://a/t","signature":"s"})", nullptr,
              "the manifest has no `version`"},
        Kasus{"bad_version", R"({"version":"0.8","url":"https://a/t","signature":"s"})", nullptr,
              "the manifest's version is not a semantic version: expected major.minor.patch, found \"0.8\""},
        Kasus{"no_signature", R"({"version":"0.8.0","platforms":{"windows-x86_64":{"url":"https://a/w"}}})",
              nullptr, "the platform entry `windows-x86_64` has no `signature` text"},
        Kasus{"notes_not_text", R"({"version":"0.8.0","notes":3,"url":"https://a/t","signature":"s"})",
              nullptr, "the manifest's `notes` is not a text"},
        Kasus{"url_not_absolute", R"({"version":"0.8.0","url":"paket.exe","signature":"s"})", nullptr,
              "the manifest's package url is not valid: Bad scheme"},
        Kasus{"not_json", "<html>", nullptr, "the manifest is not valid JSON"},
        Kasus{"not_object", "[1]", nullptr, "the manifest is not a JSON object"}),
    [](const auto& info) { return std::string(info.param.nama); });

TEST(BacaManifest, KeepsNotesAsTheyStand) {
  auto m =
      baca_manifest(R"({"version":"0.8.0","notes":"Baris 1\nBaris 2","url":"https://a/t","signature":"s"})");
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->catatan, "Baris 1\nBaris 2");
  auto tanpa = baca_manifest(R"({"version":"0.8.0","url":"https://a/t","signature":"s"})");
  ASSERT_TRUE(tanpa);
  EXPECT_FALSE(tanpa->catatan);
}

}  // namespace
}  // namespace pembaruan
