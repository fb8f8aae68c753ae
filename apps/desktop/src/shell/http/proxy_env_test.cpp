/*
 * Checks choose_proxy against a plain map used as the environment, through the choose helper. It
 * covers a table of variables in either case and their precedence, the no-proxy list handed on
 * untouched, and loopback hosts that go direct while look-alike hosts still take the proxy. Each
 * case is labelled by its name or address, so a failure shows which one broke.
 */
#include "proxy_env.hpp"

#include <gtest/gtest.h>

#include <map>

namespace shell {
namespace {

using Env = std::map<std::string, std::string>;

// A name missing from the map reads as "", the same as an unset variable. That is how these cases
// reach choose_proxy's rule that an empty value counts as unset.
ProxyChoice choose(const std::string& url, const Env& env) {
  return choose_proxy(url, [&](const std::string& name) {
    auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  });
}

// The lower-case name wins whenever it is non-empty, and the upper-case one is read only when the
// lower one is missing or "". The scheme's own variable comes before all_proxy in any case mix. An
// address that parse_url rejects gives an empty choice even with a proxy set.
TEST(ChooseProxy, EachVariableInEitherCase) {
  struct Case {
    const char* name;
    Env env;
    std::string url;
    ProxyChoice want;
  } cases[] = {
      {"nothing set", {}, "http://toko.example/", {"", ""}},
      {"http_proxy", {{"http_proxy", "http://p:3128"}}, "http://toko.example/", {"http://p:3128", ""}},
      {"HTTP_PROXY", {{"HTTP_PROXY", "http://P:3128"}}, "http://toko.example/", {"http://P:3128", ""}},
      {"both cases: the lower one wins",
       {{"http_proxy", "http://p:3128"}, {"HTTP_PROXY", "http://P:3128"}},
       "http://toko.example/",
       {"http://p:3128", ""}},
      {"an empty lower one counts as not set",
       {{"http_proxy", ""}, {"HTTP_PROXY", "http://P:3128"}},
       "http://toko.example/",
       {"http://P:3128", ""}},
      {"https_proxy", {{"https_proxy", "http://s:3128"}}, "https://toko.example/", {"http://s:3128", ""}},
      {"HTTPS_PROXY", {{"HTTPS_PROXY", "http://S:3128"}}, "https://toko.example/", {"http://S:3128", ""}},
      {"both https cases",
       {{"https_proxy", "http://s:3128"}, {"HTTPS_PROXY", "http://S:3128"}},
       "https://toko.example/",
       {"http://s:3128", ""}},
      {"http's proxy is not https's", {{"HTTP_PROXY", "http://P:3128"}}, "https://toko.example/", {"", ""}},
      {"https's proxy is not http's", {{"HTTPS_PROXY", "http://S:3128"}}, "http://toko.example/", {"", ""}},
      {"all_proxy for http",
       {{"all_proxy", "socks5h://a:1080"}},
       "http://toko.example/",
       {"socks5h://a:1080", ""}},
      {"ALL_PROXY for https",
       {{"ALL_PROXY", "http://A:8080"}},
       "https://toko.example/",
       {"http://A:8080", ""}},
      {"both all cases",
       {{"all_proxy", "http://a:8080"}, {"ALL_PROXY", "http://A:8080"}},
       "http://toko.example/",
       {"http://a:8080", ""}},
      {"the scheme's own before all, whatever the case",
       {{"HTTP_PROXY", "http://P:3128"}, {"all_proxy", "http://a:8080"}},
       "http://toko.example/",
       {"http://P:3128", ""}},
      {"a port in the address changes nothing",
       {{"http_proxy", "proxy.lan:3128"}},
       "http://toko.example:8080/api?x=1",
       {"proxy.lan:3128", ""}},
      {"an address without a scheme is http, as libcurl reads it",
       {{"HTTP_PROXY", "http://P:3128"}},
       "toko.example:8080/",
       {"http://P:3128", ""}},
      {"an address libcurl cannot read", {{"http_proxy", "http://p:3128"}}, "http://[::1/", {"", ""}},
  };
  // The defaulted == compares both strings, so each case also pins no_proxy to "" when no list is
  // set.
  for (const auto& c : cases) EXPECT_EQ(choose(c.url, c.env), c.want) << c.name;
}

// libcurl matches the no-proxy list against the host (entries, domains,
// CIDR ranges, a lone "*"); it is passed on unchanged.
TEST(ChooseProxy, TheNoProxyListGoesToLibcurlAsItIsSet) {
  struct Case {
    const char* name;
    Env env;
    std::string want;
  } cases[] = {
      {"no_proxy", {{"no_proxy", "toko.example,.lan"}}, "toko.example,.lan"},
      {"NO_PROXY", {{"NO_PROXY", "10.0.0.0/8, gudang"}}, "10.0.0.0/8, gudang"},
      {"both: the lower one wins", {{"no_proxy", "a"}, {"NO_PROXY", "b"}}, "a"},
      {"every host", {{"NO_PROXY", "*"}}, "*"},
  };
  for (const auto& c : cases) {
    Env env = c.env;
    // Every case also sets a proxy. The first list names toko.example itself, yet the proxy is
    // still chosen, since choose_proxy never matches the list and leaves that to libcurl.
    env["http_proxy"] = "http://p:3128";
    EXPECT_EQ(choose("http://toko.example/", env), (ProxyChoice{"http://p:3128", c.want})) << c.name;
  }
}

// Proxy variables are set in mixed cases, so only the loopback rule can make a choice direct.
// no_proxy is still handed on for those hosts because it is read before the loopback check.
TEST(ChooseProxy, LoopbackHostsNeverGoThroughAProxy) {
  const Env env = {{"http_proxy", "http://p:3128"},
                   {"HTTPS_PROXY", "http://s:3128"},
                   {"ALL_PROXY", "http://a:8080"},
                   {"no_proxy", "toko.example"}};
  // 127.1, 2130706433 and 0x7f.1 are not four dotted decimals, the only IPv4 form inet_pton
  // accepts in is_loopback. So these expect the host in the dotted form parse_url hands back.
  // localhost:8080/ has no scheme and is guessed as http.
  const char* const direct[] = {
      "http://localhost/",      "http://LocalHost:8080/kasir",
      "http://localhost./",     "http://kasir.localhost:8080/",
      "https://a.b.LOCALHOST/", "http://127.0.0.1:8080/",
      "http://127.8.9.10/",     "http://127.1:8080/",
      "http://2130706433/",     "http://0x7f.1/",
      "http://[::1]:8080/",     "https://[0:0:0:0:0:0:0:1]/",
      "http://[::1%25lo]/",     "localhost:8080/",
  };
  for (const char* url : direct) EXPECT_EQ(choose(url, env), (ProxyChoice{"", "toko.example"})) << url;

  const char* const proxied[] = {
      "http://localhost.example/",  "http://notlocalhost/",         "http://127.0.0.1.example/",
      "http://128.0.0.1/",          "http://126.255.255.255:8080/", "http://[::2]/",
      "http://[::ffff:127.0.0.1]/",
  };
  for (const char* url : proxied) EXPECT_EQ(choose(url, env).proxy, "http://p:3128") << url;
}

}  // namespace
}  // namespace shell
