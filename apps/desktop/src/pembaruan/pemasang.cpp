#include "pemasang.hpp"

#include <unistd.h>

#include <vector>

#include "http.hpp"
#include "minisign.hpp"
#include "paket.hpp"
#include "pemeriksa.hpp"

namespace pembaruan {

namespace {

shell::Result<std::string> unduh(const Pembaruan& u, std::chrono::milliseconds batas_diam) {
  PermintaanHttp minta;
  minta.url = u.url;
  minta.accept = "application/octet-stream";
  minta.user_agent = user_agent_pembaru();
  minta.izinkan_http = http_diizinkan(u.pengaturan);
  minta.batas_diam = batas_diam;
  auto jawab = ambil(minta);
  if (!jawab) return shell::fail(jawab.error());
  if (jawab->status < 200 || jawab->status > 299)
    return shell::fail("Download request failed with status: " + teks_status(jawab->status));
  return std::move(jawab->body);
}

std::vector<std::string> argumen_pemasang(const nlohmann::json& pengaturan) {
  std::vector<std::string> out;
  auto windows = pengaturan.find("windows");
  if (windows == pengaturan.end() || !windows->is_object()) return out;
  auto args = windows->find("installerArgs");
  if (args == windows->end() || !args->is_array()) return out;
  for (const auto& a : *args)
    if (a.is_string()) out.push_back(a.get<std::string>());
  return out;
}

std::string teks(const nlohmann::json& pengaturan, const char* kunci) {
  auto it = pengaturan.find(kunci);
  return it != pengaturan.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

shell::Status pasang(const Pembaruan& u, const Pemasangan& p) {
  auto paket = unduh(u, p.batas_diam);
  if (!paket) return shell::fail(paket.error());
  if (auto sah = verifikasi_minisign(paket.value(), teks(u.pengaturan, "pubkey"), u.signature); !sah)
    return shell::fail(sah.error());
  auto pemasang = kenali_paket(std::move(paket).value());
  if (!pemasang) return shell::fail(pemasang.error());
  auto jalur = tulis_pemasang(pemasang.value(), p.folder_sementara);
  if (!jalur) return shell::fail(jalur.error());

  const Peluncuran peluncuran = susun_peluncuran(pemasang->jenis, jalur.value(), u.argumen,
                                                 argumen_pemasang(u.pengaturan), p.systemroot);
  if (auto mulai = p.peluncur->luncurkan(peluncuran); !mulai) {
    ::unlink(jalur.value().c_str());
    return shell::fail(mulai.error());
  }
  // The installer runs; the shell cleans up and the process ends.
  p.keluar(0);
  return shell::ok();
}

}  // namespace pembaruan
