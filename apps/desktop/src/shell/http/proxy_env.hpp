// The proxy a request goes through, read from the proxy environment
// variables as users set them: each name in lower or upper case alike, and
// no proxy ever for this machine's own loopback addresses, as in a browser.
// Chosen for each request (and each redirect hop) from its own address.
#pragma once

#include <curl/curl.h>

#include <functional>
#include <string>

namespace shell {

/// The value of an environment variable; "" when it is not set.
using EnvLookup = std::function<std::string(const std::string& name)>;

/// The process's own environment.
std::string process_env(const std::string& name);

/// What an easy handle is given for one request.
struct ProxyChoice {
  std::string proxy;     // CURLOPT_PROXY; "" for none
  std::string no_proxy;  // CURLOPT_NOPROXY: the hosts that libcurl reaches directly
  friend bool operator==(const ProxyChoice&, const ProxyChoice&) = default;
};

/// The proxy of a request to `url`: `<scheme>_proxy`, else `all_proxy`;
/// `no_proxy` lists the hosts that go direct, matched by libcurl. Each name
/// is read in lower case and, when that is not set, in upper case
/// (`HTTP_PROXY` included); a variable set to "" counts as not set, as
/// libcurl reads them. A loopback host (`localhost` and names under it,
/// 127.0.0.0/8, `[::1]`) gets no proxy, whatever the variables say.
ProxyChoice choose_proxy(const std::string& url, const EnvLookup& env);

/// Gives `easy` the proxy of a request to `url` from the process's
/// environment, so libcurl reads no proxy variable itself.
CURLcode set_proxy(CURL* easy, const std::string& url);

}  // namespace shell
