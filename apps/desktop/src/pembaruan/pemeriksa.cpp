/*
 * Checks the update site for a newer release. buat_pemeriksa validates the settings and endpoint
 * once and yields a Pemeriksa. periksa then fetches the manifest with it, and baca_jawaban turns
 * the answer into no update, an update description or a failure. Each Pembaruan carries the
 * settings and program arguments that installing needs later.
 */
#include "pemeriksa.hpp"

#include "http.hpp"
#include "manifest.hpp"
#include "url.hpp"
#include "versi.hpp"

namespace pembaruan {

namespace {

shell::Result<std::string> skema(const std::string& url) {
  auto u = urai_url(url);
  if (!u) return shell::fail("the update address is not valid: " + u.error());
  return u->skema;
}

/// What the manifest's answer says.
shell::Result<std::optional<Pembaruan>> baca_jawaban(const Pemeriksa& p,
                                                     const shell::Result<JawabanHttp>& jawab) {
  if (!jawab) return shell::fail(jawab.error());
  // 204 means the site offers nothing, which is success with no update.
  if (jawab->status == 204) return std::optional<Pembaruan>();
  if (jawab->status < 200 || jawab->status > 299)
    return shell::fail("the update site answered with status " + teks_status(jawab->status));

  auto manifest = baca_manifest(jawab->body);
  if (!manifest) return shell::fail(manifest.error());
  // A manifest version equal to or older than the running one, where banding_versi gives zero or
  // less, is also no update.
  if (banding_versi(manifest->versi, p.versi_berjalan) <= 0) return std::optional<Pembaruan>();
  Pembaruan u;
  u.versi = tulis_versi(manifest->versi);
  u.catatan = std::move(manifest->catatan);
  u.url = std::move(manifest->url);
  u.signature = std::move(manifest->signature);
  u.pengaturan = p.pengaturan;
  u.argumen = p.argumen;
  return std::optional<Pembaruan>(std::move(u));
}

}  // namespace

// Only a JSON boolean true allows plain http; a string "true" or a missing key does not.
bool http_diizinkan(const nlohmann::json& pengaturan) {
  auto it = pengaturan.find("dangerousInsecureTransportProtocol");
  return it != pengaturan.end() && it->is_boolean() && it->get<bool>();
}

shell::Result<Pemeriksa> buat_pemeriksa(const nlohmann::json& pengaturan, shell::SemVer versi_berjalan,
                                        std::string endpoint, std::chrono::milliseconds batas_waktu,
                                        std::vector<std::string> argumen) {
  if (!pengaturan.is_object()) return shell::fail("the updater has no settings");
  auto pubkey = pengaturan.find("pubkey");
  // The key must be a non-empty string. Beyond this, its value is used only by the signature check
  // when a package is installed.
  if (pubkey == pengaturan.end() || !pubkey->is_string() || pubkey->get_ref<const std::string&>().empty())
    return shell::fail("the updater's settings have no public key");
  auto s = skema(endpoint);
  if (!s) return shell::fail(s.error());
  // https always passes and http only when allowed. An http address without the flag gets the
  // message naming that setting, while an ftp address is told to use http or https.
  if (s.value() != "https" && !(s.value() == "http" && http_diizinkan(pengaturan))) {
    if (s.value() == "http")
      return shell::fail("the update address must use https unless plain http is allowed: " + endpoint);
    return shell::fail("the update address must use http or https: " + endpoint);
  }
  return Pemeriksa{pengaturan, std::move(versi_berjalan), std::move(endpoint), batas_waktu,
                   std::move(argumen)};
}

void periksa(shell::Runtime& runtime, const Pemeriksa& p, SelesaiPeriksa selesai) {
  PermintaanHttp minta;
  minta.url = p.endpoint;
  minta.accept = "application/json";
  minta.user_agent = user_agent_pembaru();
  // The check uses an overall time-out, unlike the download, which only limits idle time.
  minta.batas_waktu = p.batas_waktu;
  minta.izinkan_http = http_diizinkan(p.pengaturan);
  // The Pemeriksa is copied into the callback, so the caller's object need not outlive the
  // request.
  ambil(runtime, std::move(minta), [p, selesai = std::move(selesai)](shell::Result<JawabanHttp> jawab) {
    selesai(baca_jawaban(p, jawab));
  });
}

}  // namespace pembaruan
