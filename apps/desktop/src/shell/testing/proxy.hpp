// Test helpers for requests through a proxy: a host name that only a
// test's proxy answers for, the proxy variables of the process set for one
// test, and a table of settings of those variables with the proxy each one
// picks.
#pragma once

#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "loopback_http.hpp"

namespace testing_http {

/// A host that only a test's proxy answers for. Its first label is longer
/// than DNS allows, so the resolver refuses the name without asking any
/// server: a request that wrongly goes direct fails on this machine.
inline const std::string kProxiedHost = std::string(64, 'k') + ".test";

inline constexpr const char* kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                                  "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

using Variables = std::map<std::string, std::string>;

/// While it lives, the process has only the proxy variables given; then
/// those it had before. It changes the environment, which the network loop
/// reads: make one only while no transfer runs.
class ProxyVariables {
 public:
  explicit ProxyVariables(const Variables& set = {}) {
    for (const char* name : kProxyVariables) {
      if (const char* value = ::getenv(name)) saved_.emplace(name, value);
      ::unsetenv(name);
    }
    for (const auto& [name, value] : set) ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~ProxyVariables() {
    for (const char* name : kProxyVariables) ::unsetenv(name);
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  ProxyVariables(const ProxyVariables&) = delete;
  ProxyVariables& operator=(const ProxyVariables&) = delete;

 private:
  Variables saved_;
};

/// A proxy's own answer: an absolute-form request gets 200 with a body that
/// names the address asked for; a tunnel (CONNECT) is refused.
inline Reply answer_as_proxy(const SeenRequest& r) {
  if (r.method == "CONNECT") return Reply{403, "Forbidden", {}, ""};
  return Reply{200, "OK", {{"Content-Type", "text/plain"}}, "via proxy " + r.target};
}

/// A proxy that asks for Basic credentials, `user` and `password`: with
/// them it answers as `answer_as_proxy` does, except that a tunnel
/// (CONNECT) is admitted (200) and then closed; without them, or with
/// others, it answers 407 with a page of its own, as squid does.
inline Reply answer_as_proxy_with_password(const SeenRequest& r, const std::string& credentials) {
  if (r.header("Proxy-Authorization") != "Basic " + credentials) {
    return Reply{407,
                 "Proxy Authentication Required",
                 {{"Proxy-Authenticate", "Basic realm=\"toko\""}, {"Content-Type", "text/html"}},
                 "<html><body>Akses ditolak</body></html>"};
  }
  if (r.method == "CONNECT") return Reply{200, "Connection established", {}, ""};
  return answer_as_proxy(r);
}

/// One setting of the proxy variables, with "A" and "B" standing for the
/// addresses of two proxies, and the proxy that a plain-http request to
/// kProxiedHost goes through.
struct ProxyCase {
  const char* name;
  Variables variables;
  char through;  // 'A', 'B', or 0 for none: the request goes direct
};

inline const std::vector<ProxyCase>& http_proxy_cases() {
  static const std::vector<ProxyCase> cases = {
      {"http_proxy alone", {{"http_proxy", "A"}}, 'A'},
      {"HTTP_PROXY alone", {{"HTTP_PROXY", "A"}}, 'A'},
      {"all_proxy alone", {{"all_proxy", "A"}}, 'A'},
      {"ALL_PROXY alone", {{"ALL_PROXY", "A"}}, 'A'},
      {"http_proxy before HTTP_PROXY", {{"http_proxy", "A"}, {"HTTP_PROXY", "B"}}, 'A'},
      {"all_proxy before ALL_PROXY", {{"all_proxy", "A"}, {"ALL_PROXY", "B"}}, 'A'},
      {"HTTP_PROXY before all_proxy", {{"HTTP_PROXY", "A"}, {"all_proxy", "B"}}, 'A'},
      {"HTTPS_PROXY is not for http", {{"HTTPS_PROXY", "B"}, {"ALL_PROXY", "A"}}, 'A'},
      {"no_proxy names the host", {{"HTTP_PROXY", "A"}, {"no_proxy", "test"}}, 0},
      {"NO_PROXY is every host", {{"http_proxy", "A"}, {"NO_PROXY", "*"}}, 0},
  };
  return cases;
}

/// The case's variables with the two proxies' addresses in place.
inline Variables with_proxies(const ProxyCase& c, const LoopbackHttp& a, const LoopbackHttp& b) {
  Variables out;
  for (const auto& [name, value] : c.variables)
    out[name] = value == "A" ? a.url("") : value == "B" ? b.url("") : value;
  return out;
}

}  // namespace testing_http
