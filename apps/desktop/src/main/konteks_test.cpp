#include "konteks.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sodium.h>

#include <stdexcept>

#include "jalankan.hpp"

namespace kasir {
namespace {

TEST(Konteks, DescribesTheProgramAndItsOneWindow) {
  const shell::Context c = bangun_konteks(shell::carried_files());
  EXPECT_EQ(c.product_name, "Lintara");
  EXPECT_EQ(c.version, "0.7.7");
  EXPECT_EQ(c.identifier, "id.pos-nuvaro.kasir");
  ASSERT_EQ(c.windows.size(), 1u);
  const shell::WindowConfig& w = c.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Kasir");
  EXPECT_EQ(w.width, 1366);
  EXPECT_EQ(w.height, 800);
  EXPECT_EQ(w.min_width, 1024);
  EXPECT_EQ(w.min_height, 640);
  EXPECT_TRUE(w.maximized);
  EXPECT_EQ(c.frontend_dist, "../../web/dist");
  EXPECT_EQ(c.window_icon_rgba.size(), 4096u);
  EXPECT_EQ(c.package.version.major, 0u);
  EXPECT_EQ(c.package.version.minor, 7u);
  EXPECT_EQ(c.package.version.patch, 7u);
  EXPECT_EQ(c.package.crate_name, "lintara-windows");
  EXPECT_EQ(c.assets, &shell::carried_files());
  EXPECT_FALSE(c.isolation);
  EXPECT_FALSE(c.global_api);
}

TEST(Konteks, PolicyHasTheSevenDirectivesInOrder) {
  EXPECT_EQ(kebijakan_konten(),
            "default-src 'self'; connect-src 'self' ipc: ipc://localhost http: https:; script-src 'self'; "
            "style-src 'self' 'unsafe-inline'; img-src 'self' data:; object-src 'none'; base-uri 'self'");
}

TEST(Konteks, UpdaterSettingsCarryAMinisignPublicKeyFile) {
  const nlohmann::json u = pengaturan_pembaru();
  EXPECT_EQ(u["windows"]["installMode"], "passive");
  EXPECT_TRUE(u["windows"]["installerArgs"].empty());
  EXPECT_TRUE(u["dangerousInsecureTransportProtocol"].get<bool>());
  const std::string key = u["pubkey"];
  ASSERT_EQ(key.size(), 152u);
  std::string file(key.size(), '\0');
  size_t length = 0;
  ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(file.data()), file.size(), key.data(),
                              key.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  file.resize(length);
  EXPECT_TRUE(file.starts_with("untrusted comment: minisign public key ")) << file;
}

TEST(UtasKonfigurasi, RunsOnAnEightMebibyteStack) {
  std::string galat;
  std::size_t ukuran = 0;
  auto hasil = bangun_di_utas(
      [&] {
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &ukuran);
        pthread_attr_destroy(&attr);
        return shell::Context{};
      },
      galat);
  EXPECT_TRUE(hasil.has_value());
  EXPECT_GE(ukuran, 8u * 1024 * 1024);
  EXPECT_TRUE(galat.empty());
}

TEST(UtasKonfigurasi, AnUnhandledFailureGivesNothingAndItsDescription) {
  std::string galat;
  auto hasil = bangun_di_utas([]() -> shell::Context { throw std::runtime_error("rusak"); }, galat);
  EXPECT_FALSE(hasil.has_value());
  EXPECT_EQ(galat, "rusak");
}

}  // namespace
}  // namespace kasir
