/*
 * Describes the application to the shell. bangun_konteks fills a shell::Context with the main
 * window, the content policy, the updater settings, the package data, the window icon and the
 * permission table. The content policy and the updater settings are also available as functions of
 * their own. The version text is parsed into numbers, and any other form throws.
 */
#include "konteks.hpp"

#include <cstddef>
#include <stdexcept>

#include "izin.hpp"
#include "shell/origin.hpp"
#include "versi.hpp"

namespace kasir_ikon {
extern const unsigned char ikon_jendela[];
extern const std::size_t ikon_jendela_size;
}  // namespace kasir_ikon

namespace kasir {

std::string kebijakan_konten() {
  return "default-src 'self'; connect-src 'self' ipc: " + std::string(shell::kIpcOrigin) +
         " http: https:; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
         "object-src 'none'; base-uri 'self'";
}

nlohmann::json pengaturan_pembaru() {
  return {
      {"endpoints", nlohmann::json::array()},
      {"dangerousInsecureTransportProtocol", true},
      {"pubkey", KUNCI_PUBLIK_PEMBARU},
      {"windows", {{"installMode", "passive"}, {"installerArgs", nlohmann::json::array()}}},
  };
}

namespace {

// Digits accumulate into the current part and each dot moves to the next, so "1.12.3" gives 1, 12,
// 3. A fourth part stops the loop at the third dot with i at 3 and throws. "1.2", an empty text,
// or any other character (as in "1.2.3-rc") also throws.
shell::SemVer urai_versi(std::string_view teks) {
  shell::SemVer v;
  unsigned long long* bagian[] = {&v.major, &v.minor, &v.patch};
  std::size_t i = 0;
  for (char c : teks) {
    if (c == '.') {
      if (++i == 3) break;
    } else if (c >= '0' && c <= '9') {
      *bagian[i] = *bagian[i] * 10 + static_cast<unsigned>(c - '0');
    } else {
      throw std::invalid_argument("version is not major.minor.patch");
    }
  }
  if (i != 2) throw std::invalid_argument("version is not major.minor.patch");
  return v;
}

}  // namespace

shell::Context bangun_konteks(const shell::CarriedFiles& berkas) {
  shell::Context c;
  c.product_name = "Lintara";
  c.version = VERSI;
  c.identifier = "id.pos-nuvaro.kasir";

  shell::WindowConfig utama;
  utama.label = "main";
  utama.url = "index.html";
  utama.title = "Kasir";
  utama.width = 1366;
  utama.height = 800;
  utama.min_width = 1024;
  utama.min_height = 640;
  utama.maximized = true;
  c.windows.push_back(utama);

  c.csp = kebijakan_konten();
  c.frontend_dist = "../../web/dist";
  c.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.png",
                    "icons/icon.ico"};
  c.updater = pengaturan_pembaru();

  c.package.name = "Lintara";
  // urai_versi throws on a malformed VERSI. When this runs through bangun_di_utas, that failure is
  // caught and the program exits with 101.
  c.package.version = urai_versi(VERSI);
  c.package.authors = "";
  c.package.description = "Aplikasi kasir Windows: web kasir di WebView2, cetak struk RAW lewat spooler";
  c.package.crate_name = "lintara-windows";

  c.window_icon_rgba.assign(kasir_ikon::ikon_jendela,
                            kasir_ikon::ikon_jendela + kasir_ikon::ikon_jendela_size);
  c.window_icon_size = 32;
  c.permissions = buat_tabel_izin();
  // Only the address is kept, so berkas must outlive the context; jalankan passes
  // shell::carried_files().
  c.assets = &berkas;
  c.isolation = false;
  c.global_api = false;
  return c;
}

}  // namespace kasir
