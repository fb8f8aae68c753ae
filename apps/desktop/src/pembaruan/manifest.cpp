#include "manifest.hpp"

#include <nlohmann/json.hpp>

#include "shell/http/curl_handles.hpp"
#include "versi.hpp"

namespace pembaruan {

namespace {

using nlohmann::json;

/// A text member, nothing when absent or null, or a failure for any other type.
shell::Result<std::optional<std::string>> teks_pilihan(const json& objek, const char* kunci) {
  auto it = objek.find(kunci);
  if (it == objek.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return shell::fail(std::string("the manifest's `") + kunci + "` is not a text");
  return std::optional<std::string>(it->get<std::string>());
}

shell::Status alamat_mutlak(const std::string& url) {
  shell::curl_init_once();
  shell::CurlUrl u(curl_url());
  if (!u) return shell::fail("out of memory");
  const CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0);
  if (rc != CURLUE_OK)
    return shell::fail("the manifest's package url is not valid: " + std::string(curl_url_strerror(rc)));
  return shell::ok();
}

/// {url, signature} of one entry; `dari` names where it was found.
shell::Status baca_paket(const json& entri, const std::string& dari, Manifest& m) {
  if (!entri.is_object()) return shell::fail(dari + " is not an object");
  for (auto [kunci, tujuan] : {std::pair{"url", &m.url}, std::pair{"signature", &m.signature}}) {
    auto it = entri.find(kunci);
    if (it == entri.end() || !it->is_string()) return shell::fail(dari + " has no `" + kunci + "` text");
    *tujuan = it->get<std::string>();
  }
  return alamat_mutlak(m.url);
}

}  // namespace

shell::Result<Manifest> baca_manifest(std::string_view body) {
  json j = json::parse(body.begin(), body.end(), nullptr, false);
  if (j.is_discarded()) return shell::fail("the manifest is not valid JSON");
  if (!j.is_object()) return shell::fail("the manifest is not a JSON object");

  Manifest m;
  const char* kunci_versi = j.contains("version") ? "version" : "name";
  auto versi = teks_pilihan(j, kunci_versi);
  if (!versi) return shell::fail(versi.error());
  if (!versi.value()) return shell::fail("the manifest has no `version`");
  auto urai = urai_versi(*versi.value());
  if (!urai) return shell::fail("the manifest's version is not a semantic version: " + urai.error());
  m.versi = std::move(urai).value();

  auto catatan = teks_pilihan(j, "notes");
  if (!catatan) return shell::fail(catatan.error());
  m.catatan = std::move(catatan).value();
  if (auto tanggal = teks_pilihan(j, "pub_date"); !tanggal) return shell::fail(tanggal.error());

  if (auto platforms = j.find("platforms"); platforms != j.end()) {
    if (!platforms->is_object()) return shell::fail("the manifest's `platforms` is not an object");
    for (const char* kunci : kKunciPlatform) {
      if (auto entri = platforms->find(kunci); entri != platforms->end()) {
        if (auto ok = baca_paket(*entri, std::string("the platform entry `") + kunci + "`", m); !ok)
          return shell::fail(ok.error());
        return m;
      }
    }
    return shell::fail(
        "the manifest's `platforms` has no entry for `windows-x86_64-nsis` or `windows-x86_64`");
  }
  if (auto ok = baca_paket(j, "the manifest", m); !ok) return shell::fail(ok.error());
  return m;
}

}  // namespace pembaruan
