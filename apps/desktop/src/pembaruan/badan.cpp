#include "badan.hpp"

#include "alamat.hpp"
#include "pemeriksa.hpp"

namespace pembaruan {

shell::Result<nlohmann::ordered_json> cek_pembaruan(const std::string& server, Tertunda& tertunda,
                                                    const Sekitar& s) {
  auto alamat = alamat_manifest(server);
  if (!alamat) return shell::fail("Alamat server tidak valid: " + alamat.error());
  auto pemeriksa = buat_pemeriksa(s.pengaturan, s.versi_berjalan, alamat.value(), s.batas_waktu, s.argumen);
  if (!pemeriksa) return shell::fail("Pemeriksa pembaruan tidak bisa disiapkan: " + pemeriksa.error());
  auto hasil = periksa(pemeriksa.value());
  if (!hasil) return shell::fail("Pembaruan tidak bisa diperiksa: " + hasil.error());

  nlohmann::ordered_json info = nullptr;
  if (const auto& u = hasil.value()) {
    info = nlohmann::ordered_json::object();
    info["versi"] = u->versi;
    info["catatan"] = u->catatan ? nlohmann::ordered_json(*u->catatan) : nlohmann::ordered_json(nullptr);
  }
  tertunda.ganti(std::move(hasil).value());
  return info;
}

shell::Status pasang_pembaruan(Tertunda& tertunda, const Sekitar& s) {
  const std::optional<Pembaruan> u = tertunda.salin();
  if (!u) return shell::fail("Belum ada pembaruan. Periksa lagi.");
  if (auto hasil = pasang(*u, s.pemasangan); !hasil)
    return shell::fail("Pembaruan gagal dipasang: " + hasil.error());
  return shell::ok();
}

}  // namespace pembaruan
