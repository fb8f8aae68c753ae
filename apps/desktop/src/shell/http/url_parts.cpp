#include "url_parts.hpp"

#include "ascii.hpp"

namespace shell {

CurlUrl parse_url(const std::string& url, unsigned flags) {
  CurlUrl u(curl_url());
  if (u && curl_url_set(u.get(), CURLUPART_URL, url.c_str(), flags) != CURLUE_OK) u.reset();
  return u;
}

std::optional<std::string> url_part(const CurlUrl& u, CURLUPart part, unsigned flags) {
  char* text = nullptr;
  if (curl_url_get(u.get(), part, &text, flags) != CURLUE_OK) return std::nullopt;
  CurlText owned(text);
  return std::string(owned.get());
}

std::optional<std::string> origin_of(const CurlUrl& u) {
  if (!u) return std::nullopt;
  std::string origin;
  for (auto part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
    auto text = url_part(u, part, CURLU_DEFAULT_PORT);
    if (!text) return std::nullopt;
    origin += ascii_lower(*text);
    origin += '|';
  }
  return origin;
}

std::optional<std::string> origin_of(const std::string& url) { return origin_of(parse_url(url)); }

}  // namespace shell
