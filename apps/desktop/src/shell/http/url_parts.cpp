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

std::string redirect_target(const std::string& from, const std::string& location) {
  // The request's address as libcurl reads CURLOPT_URL, then the location
  // read against it as libcurl reads a redirect that it does not follow.
  const CurlUrl u = parse_url(from, CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return location;
  return url_part(u, CURLUPART_URL).value_or(location);
}

}  // namespace shell
