#include "badan.hpp"

#include "alamat.hpp"
#include "pemeriksa.hpp"

namespace pembaruan {

void cek_pembaruan(shell::Runtime& runtime, const std::string& server, Tertunda& tertunda, const Sekitar& s,
                   SelesaiCek selesai) {
  auto alamat = alamat_manifest(server);
  if (!alamat) return selesai(shell::fail("Alamat server tidak valid: " + alamat.error()));
  auto pemeriksa = buat_pemeriksa(s.pengaturan, s.versi_berjalan, alamat.value(), s.batas_waktu, s.argumen);
  if (!pemeriksa)
    return selesai(shell::fail("Pemeriksa pembaruan tidak bisa disiapkan: " + pemeriksa.error()));
  periksa(runtime, pemeriksa.value(),
          [&tertunda, selesai = std::move(selesai)](shell::Result<std::optional<Pembaruan>> hasil) {
            if (!hasil) return selesai(shell::fail("Pembaruan tidak bisa diperiksa: " + hasil.error()));
            nlohmann::ordered_json info = nullptr;
            if (const auto& u = hasil.value()) {
              info = nlohmann::ordered_json::object();
              info["versi"] = u->versi;
              info["catatan"] =
                  u->catatan ? nlohmann::ordered_json(*u->catatan) : nlohmann::ordered_json(nullptr);
            }
            tertunda.ganti(std::move(hasil).value());
            selesai(std::move(info));
          });
}

void pasang_pembaruan(shell::Runtime& runtime, Tertunda& tertunda, const Sekitar& s,
                      std::function<void(shell::Status)> selesai) {
  const std::optional<Pembaruan> u = tertunda.salin();
  if (!u) return selesai(shell::fail("Belum ada pembaruan. Periksa lagi."));
  pasang(runtime, *u, s.pemasangan, [selesai = std::move(selesai)](shell::Status hasil) {
    if (!hasil) return selesai(shell::fail("Pembaruan gagal dipasang: " + hasil.error()));
    selesai(shell::ok());
  });
}

}  // namespace pembaruan
