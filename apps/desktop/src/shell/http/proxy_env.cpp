#include "proxy_env.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdlib>

#include "ascii.hpp"
#include "url_parts.hpp"

namespace shell {
namespace {

std::string ascii_upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

/// The variable `name` (in lower case), else its upper-case twin.
std::string either_case(const EnvLookup& env, const std::string& name) {
  std::string value = env(name);
  return value.empty() ? env(ascii_upper(name)) : value;
}

/// A host as libcurl's address parser gives it: IPv4 in dotted form,
/// IPv6 in brackets.
bool is_loopback(std::string host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    in6_addr v6{};
    return inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &v6) == 1 &&
           IN6_IS_ADDR_LOOPBACK(&v6);
  }
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  host = ascii_lower(host);
  if (host.ends_with('.')) host.pop_back();
  return host == "localhost" || host.ends_with(".localhost");
}

}  // namespace

std::string process_env(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
}

ProxyChoice choose_proxy(const std::string& url, const EnvLookup& env) {
  // Read as libcurl reads the address it is given.
  const CurlUrl u = parse_url(url, CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME);
  if (!u) return {};  // libcurl refuses the address: nothing is sent anywhere
  const auto scheme = url_part(u, CURLUPART_SCHEME);
  const auto host = url_part(u, CURLUPART_HOST);
  if (!scheme || !host) return {};

  ProxyChoice choice;
  choice.no_proxy = either_case(env, "no_proxy");
  if (is_loopback(*host)) return choice;
  choice.proxy = either_case(env, ascii_lower(*scheme) + "_proxy");
  if (choice.proxy.empty()) choice.proxy = either_case(env, "all_proxy");
  return choice;
}

CURLcode set_proxy(CURL* easy, const std::string& url) {
  const ProxyChoice choice = choose_proxy(url, process_env);
  if (CURLcode rc = curl_easy_setopt(easy, CURLOPT_PROXY, choice.proxy.c_str()); rc != CURLE_OK) return rc;
  return curl_easy_setopt(easy, CURLOPT_NOPROXY, choice.no_proxy.c_str());
}

}  // namespace shell
