#include "alamat.hpp"

#include <algorithm>

#include "shell/curl_handles.hpp"

namespace pembaruan {

namespace {

/// What a URL parser drops before reading: leading and trailing C0 controls
/// and spaces, and tabs and line breaks anywhere.
std::string bersihkan(const std::string& teks) {
  auto pinggir = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  auto awal = std::find_if_not(teks.begin(), teks.end(), pinggir);
  auto akhir = std::find_if_not(teks.rbegin(), teks.rend(), pinggir).base();
  std::string out;
  for (auto it = awal; it < akhir; ++it)
    if (*it != '\t' && *it != '\n' && *it != '\r') out += *it;
  return out;
}

}  // namespace

shell::Result<std::string> alamat_manifest(const std::string& server) {
  shell::curl_init_once();
  shell::CurlUrl url(curl_url());
  if (!url) return shell::fail("out of memory");
  // No default scheme is guessed: a bare host name is not an absolute URL.
  CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, bersihkan(server).c_str(), CURLU_ALLOW_SPACE);
  if (rc != CURLUE_OK) return shell::fail(curl_url_strerror(rc));

  char* host = nullptr;
  if (curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    shell::CurlText keep(host);
    std::string kecil(host);
    std::transform(kecil.begin(), kecil.end(), kecil.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); });
    curl_url_set(url.get(), CURLUPART_HOST, kecil.c_str(), 0);
  }
  if ((rc = curl_url_set(url.get(), CURLUPART_PATH, kJalurManifest, 0)) != CURLUE_OK ||
      (rc = curl_url_set(url.get(), CURLUPART_QUERY, nullptr, 0)) != CURLUE_OK ||
      (rc = curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0)) != CURLUE_OK)
    return shell::fail(curl_url_strerror(rc));

  char* teks = nullptr;
  rc = curl_url_get(url.get(), CURLUPART_URL, &teks, CURLU_NO_DEFAULT_PORT);
  if (rc != CURLUE_OK) return shell::fail(curl_url_strerror(rc));
  shell::CurlText hasil(teks);
  return std::string(teks);
}

}  // namespace pembaruan
