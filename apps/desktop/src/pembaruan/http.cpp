#include "http.hpp"

#include "shell/curl_handles.hpp"
#include "shell/http_transfer.hpp"

#ifndef PEMBARUAN_VERSI
#error "PEMBARUAN_VERSI must name the updater's version"
#endif

namespace pembaruan {

namespace {

std::size_t tulis(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

/// When a byte last arrived, for the limit on a request that receives nothing.
struct Diam {
  std::chrono::milliseconds batas;
  std::chrono::steady_clock::time_point terakhir = std::chrono::steady_clock::now();
  curl_off_t diterima = 0;
  bool habis = false;
};

int kemajuan(void* user, curl_off_t, curl_off_t diterima, curl_off_t, curl_off_t) {
  auto& d = *static_cast<Diam*>(user);
  const auto sekarang = std::chrono::steady_clock::now();
  if (diterima != d.diterima) {
    d.diterima = diterima;
    d.terakhir = sekarang;
  } else if (sekarang - d.terakhir >= d.batas) {
    d.habis = true;
    return 1;
  }
  return 0;
}

std::size_t kepala(char*, std::size_t size, std::size_t count, void* user) {
  static_cast<Diam*>(user)->terakhir = std::chrono::steady_clock::now();
  return size * count;
}

std::string teks_durasi(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + " s";
  return std::to_string(d.count()) + " ms";
}

}  // namespace

std::string teks_status(long status) {
  std::string teks = std::to_string(status);
  if (auto alasan = shell::standard_reason(status); !alasan.empty()) teks += " " + std::string(alasan);
  return teks;
}

std::string user_agent_pembaru() { return std::string("lintara-pembaruan/") + PEMBARUAN_VERSI; }

shell::Result<JawabanHttp> ambil(const PermintaanHttp& p) {
  shell::curl_init_once();
  shell::CurlEasy easy(curl_easy_init());
  if (!easy) return shell::fail("the HTTP client cannot be set up");
  shell::CurlSlist headers;
  if (!headers.append("Accept: " + p.accept)) return shell::fail("out of memory");

  JawabanHttp jawaban;
  char galat[CURL_ERROR_SIZE] = {};
  CURL* h = easy.get();
  const char* protokol = p.izinkan_http ? "http,https" : "https";
  curl_easy_setopt(h, CURLOPT_URL, p.url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_USERAGENT, p.user_agent.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protokol);
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protokol);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(p.batas_waktu.count()));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, tulis);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &jawaban.body);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, galat);
  Diam diam{p.batas_diam};
  if (p.batas_diam.count() > 0) {
    // libcurl calls this often while data flows and about once a second while none does.
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, kemajuan);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &diam);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, kepala);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &diam);
  }

  const CURLcode rc = curl_easy_perform(h);
  if (diam.habis) return shell::fail("no data received for " + teks_durasi(p.batas_diam));
  if (rc != CURLE_OK) return shell::fail(galat[0] ? galat : curl_easy_strerror(rc));
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &jawaban.status);
  return jawaban;
}

}  // namespace pembaruan
