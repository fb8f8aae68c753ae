// One request of the HTTP bridge carried out on libcurl the way a browser's
// fetch carries it out: redirects handled by the request's redirect mode
// and the fetch rules, each acted on once its head is in (its body is never
// read), cookies only when its credentials mode allows them, a range asked
// for of the body itself (no content coding), an answer whose
// Content-Length disagrees with itself or a proxy's demand for credentials
// (407) a network error, the final response's head handed over as soon as
// it is complete, its body streamed. Transfers run on the network loop, one
// easy handle each.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cookie_jar.hpp"
#include "curl_loop.hpp"
#include "response_head.hpp"
#include "result.hpp"

namespace shell {

/// What a redirect answer does to the request, as fetch's `redirect` option.
enum class RedirectMode {
  follow,  // the next hop is sent, by the fetch rules
  error,   // the request fails
  manual,  // the redirect answer is the response
};

struct HttpRequestSpec {
  std::string method;  // normalised: GET, POST, ... or a custom token
  std::string url;
  HeaderList headers;
  std::optional<std::string> body;  // bytes
  RedirectMode redirect = RedirectMode::follow;
  /// False for fetch's credentials "omit": no cookie is sent, and none that
  /// an answer sets is kept.
  bool cookies = true;
  /// The network layer's User-Agent, sent on every hop unless `headers`
  /// hold one of the request's own; none when empty.
  std::string user_agent;
};

struct HttpHead {
  long status = 0;
  std::string status_text;
  std::string url;  // the response's address: after redirects, without a fragment
  bool redirected = false;
  HeaderList headers;
};

/// Checks and normalises a request as fetch does before it is sent: the
/// address without credentials, the method (the six standard ones
/// upper-cased; CONNECT, TRACE and TRACK refused), no body on GET or HEAD,
/// header names and values; drops, as a browser does, the headers a page
/// may not set: fetch's forbidden request headers, among them those that
/// the transfer itself manages (framing, Host, cookies, Accept-Encoding).
Result<HttpRequestSpec> normalise_request(HttpRequestSpec spec);

/// Receives one transfer's progress, on the loop's thread.
class TransferSink {
 public:
  enum class Take {
    taken,
    full,  // not taken: the transfer waits until it is resumed
  };
  virtual ~TransferSink() = default;
  /// The final response's head; called at most once.
  virtual void head(HttpHead head) = 0;
  /// A piece of the final response's body.
  virtual Take body(std::string_view bytes) = 0;
  /// Called exactly once, last: nothing on success, else the failure.
  virtual void end(std::optional<std::string> error) = 0;
};

using UrlAdmits = std::function<bool(const std::string& url)>;

/// One request on the loop; every call on the loop's thread.
class Transfer {
 public:
  /// Every redirect target must pass `admits`. Cookies are kept in `jar`,
  /// which is saved after every response, unless the request omits them.
  Transfer(CurlLoop& loop, HttpRequestSpec spec, std::shared_ptr<CookieJar> jar, UrlAdmits admits,
           TransferSink& sink);
  /// A transfer still under way stops; the sink hears nothing more.
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  void start();
  /// Whether it waits, since the sink left a piece of the body `full`.
  bool paused() const { return paused_; }
  /// Takes up again a body that the sink left `full`.
  void resume();
  /// Ends the transfer at once, telling the sink `why`, unless it has ended.
  void abort(std::string why);

 private:
  struct Hop;
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  void end_of_head();
  void send_hop();
  void hop_done(CURLcode code);
  void keep_cookies();
  void finish(std::optional<std::string> error);

  CurlLoop& loop_;
  HttpRequestSpec spec_;
  std::shared_ptr<CookieJar> jar_;
  UrlAdmits admits_;
  TransferSink& sink_;
  CurlEasy easy_;
  std::unique_ptr<Hop> hop_;
  CurlSlist headers_;
  std::unique_ptr<char[]> errors_;
  int redirects_ = 0;
  bool running_ = false;  // in the loop
  bool paused_ = false;
  bool ended_ = false;
};

/// The standard reason phrase of a status code, or "" for an unknown one.
std::string_view standard_reason(long status);

/// The text of a refused address.
std::string scope_refusal(const std::string& url);

}  // namespace shell
