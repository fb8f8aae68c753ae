#include "alamat.hpp"

#include <gtest/gtest.h>

namespace pembaruan {
namespace {

struct Kasus {
  const char* server;
  const char* hasil;  // the manifest address, or the failure's description
  bool ok;
};

class AlamatManifest : public ::testing::TestWithParam<Kasus> {};

TEST_P(AlamatManifest, ResolvesTheManifestPathOnTheSameOrigin) {
  auto a = alamat_manifest(GetParam().server);
  ASSERT_EQ(a.ok(), GetParam().ok) << (a ? a.value() : a.error());
  EXPECT_EQ(a ? a.value() : a.error(), GetParam().hasil);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AlamatManifest,
    ::testing::Values(
        Kasus{"https://toko.example/", "https://toko.example/unduh/pembaruan-windows.json", true},
        Kasus{"https://toko.example", "https://toko.example/unduh/pembaruan-windows.json", true},
        Kasus{"https://toko.example/kasir/app/index.html?cabang=2#atas",
              "https://toko.example/unduh/pembaruan-windows.json", true},
        Kasus{"http://admin:rahasia@10.0.0.5:8080/api/v1/",
              "http://admin:rahasia@10.0.0.5:8080/unduh/pembaruan-windows.json", true},
        Kasus{"http://[::1]:9000/x", "http://[::1]:9000/unduh/pembaruan-windows.json", true},
        Kasus{"HTTPS://Toko.Example:443/a", "https://toko.example/unduh/pembaruan-windows.json", true},
        Kasus{"  https://toko.example/a b?c d  ", "https://toko.example/unduh/pembaruan-windows.json", true},
        // Not absolute URLs.
        Kasus{"toko.example", "Bad scheme", false}, Kasus{"", "Bad scheme", false},
        Kasus{"/unduh", "Bad scheme", false}, Kasus{"toko.example:8080", "Unsupported URL scheme", false},
        Kasus{"http://", "No host part in the URL", false},
        Kasus{"http://toko.example:99999/", "Port number was not a decimal number between 0 and 65535",
              false}));

}  // namespace
}  // namespace pembaruan
