#include "http.hpp"

#include "shell/curl_handles.hpp"

#ifndef PEMBARUAN_VERSI
#error "PEMBARUAN_VERSI must name the updater's version"
#endif

namespace pembaruan {

namespace {

std::size_t tulis(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

}  // namespace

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

  const CURLcode rc = curl_easy_perform(h);
  if (rc != CURLE_OK) return shell::fail(galat[0] ? galat : curl_easy_strerror(rc));
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &jawaban.status);
  return jawaban;
}

}  // namespace pembaruan
