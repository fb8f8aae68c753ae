// One request of the HTTP bridge carried out on libcurl the way a browser's
// fetch carries it out: redirects followed by the fetch rules, the final
// response's head handed over as soon as it is complete, its body streamed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cookie_jar.hpp"
#include "result.hpp"

namespace shell {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequestSpec {
  std::string method;  // normalised: GET, POST, ... or a custom token
  std::string url;
  HeaderList headers;
  std::optional<std::string> body;  // bytes
};

struct HttpHead {
  long status = 0;
  std::string status_text;
  std::string url;  // after redirects
  HeaderList headers;
};

/// Checks and normalises a request as fetch does before it is sent: the
/// method (the six standard ones upper-cased; CONNECT, TRACE and TRACK
/// refused), no body on GET or HEAD, header names and values; drops the
/// headers that the transfer itself manages (framing, Host, cookies,
/// Accept-Encoding).
Result<HttpRequestSpec> normalise_request(HttpRequestSpec spec);

/// Receives one transfer's progress, on the transfer's own thread.
class TransferSink {
 public:
  virtual ~TransferSink() = default;
  virtual bool cancelled() const = 0;
  /// The final response's head; called at most once.
  virtual void head(HttpHead head) = 0;
  /// A piece of the final response's body; false aborts the transfer.
  virtual bool body(std::string_view bytes) = 0;
  /// Called exactly once, last: nothing on success, else the failure.
  virtual void end(std::optional<std::string> error) = 0;
};

using UrlAdmits = std::function<bool(const std::string& url)>;

/// Runs the request to its end; blocks. Every redirect target must pass
/// `admits`. Cookies are kept in `jar`, which is saved after every response.
void run_transfer(HttpRequestSpec spec, CookieJar& jar, const UrlAdmits& admits, TransferSink& sink);

/// The standard reason phrase of a status code, or "" for an unknown one.
std::string_view standard_reason(long status);

/// The text of a refused address.
std::string scope_refusal(const std::string& url);

}  // namespace shell
