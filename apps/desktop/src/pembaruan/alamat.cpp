#include "alamat.hpp"

#include "url.hpp"

namespace pembaruan {

shell::Result<std::string> alamat_manifest(const std::string& server) {
  auto dasar = urai_url(server);
  if (!dasar) return shell::fail(dasar.error());
  auto manifest = selesaikan_jalur(dasar.value(), kJalurManifest);
  if (!manifest) return shell::fail(manifest.error());
  return tulis_url(manifest.value());
}

}  // namespace pembaruan
