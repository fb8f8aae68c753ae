/*
 * Carries a pending update from download to a running installer. pasang starts the download on the
 * runtime and, on a 2xx answer, hands the body to the pool for blocking work. There pasang_paket
 * verifies the signature, recognises the package, writes the installer, builds its command line,
 * starts it and calls the exit hook. Each failure on this path reaches selesai as a described
 * status.
 */
#include "pemasang.hpp"

#include <unistd.h>

#include <vector>

#include "http.hpp"
#include "minisign.hpp"
#include "paket.hpp"
#include "pemeriksa.hpp"

namespace pembaruan {

namespace {

PermintaanHttp permintaan_unduh(const Pembaruan& u, std::chrono::milliseconds batas_diam) {
  PermintaanHttp minta;
  minta.url = u.url;
  minta.accept = "application/octet-stream";
  minta.user_agent = user_agent_pembaru();
  // Only batas_diam is set, with no overall time-out, so a long download keeps going while bytes
  // still arrive.
  minta.izinkan_http = http_diizinkan(u.pengaturan);
  minta.batas_diam = batas_diam;
  return minta;
}

// Reads settings.windows.installerArgs. A missing or mistyped object or array gives no arguments,
// and non-string elements are dropped.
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

/// What follows a complete download.
shell::Status pasang_paket(const Pembaruan& u, const Pemasangan& p, std::string paket) {
  // The signature is checked on the package exactly as downloaded, before it is recognised or
  // unpacked.
  if (auto sah = verifikasi_minisign(paket, teks(u.pengaturan, "pubkey"), u.signature); !sah)
    return shell::fail(sah.error());
  auto pemasang = kenali_paket(std::move(paket));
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

}  // namespace

void pasang(shell::Runtime& runtime, const Pembaruan& u, const Pemasangan& p,
            std::function<void(shell::Status)> selesai) {
  ambil(runtime, permintaan_unduh(u, p.batas_diam),
        [&runtime, u, p, selesai = std::move(selesai)](shell::Result<JawabanHttp> jawab) mutable {
          if (!jawab) return selesai(shell::fail(jawab.error()));
          // Any status outside 200 to 299 fails before the body is looked at.
          if (jawab->status < 200 || jawab->status > 299)
            return selesai(shell::fail("Download request failed with status: " + teks_status(jawab->status)));
          // Checking and writing the package blocks: never on a worker.
          runtime.spawn_blocking(
              [u = std::move(u), p = std::move(p), selesai = std::move(selesai),
               paket = std::move(jawab->body)]() mutable { selesai(pasang_paket(u, p, std::move(paket))); });
        });
}

}  // namespace pembaruan
