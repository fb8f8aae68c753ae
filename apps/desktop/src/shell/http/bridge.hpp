// The shell side of the HTTP bridge for page scripts: the plug-in piece
// "http", whose five commands carry a page's fetch through the shell's own
// HTTP client (libcurl), one transfer per request id, all of them on the
// runtime's network loop.
//
// Commands and their JSON shapes (bytes travel as standard Base64 texts):
//
//   fetch            {"clientConfig": {"method": "GET", "url": "https://...",
//                     "headers": [["name", "value"], ...], "data": "<base64>" | null,
//                     "redirect": "follow" | "error" | "manual",
//                     "credentials": "omit" | "same-origin" | "include"}}
//                    -> rid (number). Starts the transfer. "method" defaults
//                    to "GET", "headers" to [], "data" to null, "redirect"
//                    to "follow", "credentials" to "same-origin"; with
//                    "omit" the cookie jar is left out. The address and
//                    every redirect target must pass the command's scope.
//   fetch_send       {"rid": n} -> {"status": 200, "statusText": "OK",
//                     "url": "<final address>", "redirected": false,
//                     "headers": [["name", "value"], ...], "rid": n}, once
//                     the final response's head has arrived.
//   fetch_read_body  {"rid": n} -> {"data": "<base64>", "done": false}: the next
//                    piece of the body (at most `HttpBodyLimits::piece`, at least one byte
//                    unless "done"); "done" true on the last piece, after
//                    which the request id is gone.
//                    {"rid": n, "watch": true} -> null once the transfer has
//                    ended well, or the failure as soon as it fails (also
//                    with bytes still unread): it takes no bytes and does
//                    not count as the page reading or waiting on a read.
//   fetch_cancel     {"rid": n} -> null. Aborts the transfer; waiting calls
//                    of that request are rejected with "request cancelled".
//   fetch_cancel_body {"rid": n} -> null. The same, once the body is no
//                    longer wanted.
//
// Every transfer sends the web view's User-Agent unless the page set one.
//
// Failures reject with one plain text: the scope refusal
// "url not allowed on the configured scope: <url>", libcurl's description
// of a failed transfer, "unknown request id <n>", or an argument refusal.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cookie_jar.hpp"
#include "curl_loop.hpp"
#include "invoke.hpp"
#include "permissions.hpp"
#include "result.hpp"
#include "runtime.hpp"

namespace shell {

class HttpRequests;

/// How much of a body may wait unread. A transfer pauses once `max_unread`
/// bytes of its body wait, or, while its page is not waiting on a read,
/// once the unread bytes of all requests together reach
/// `max_unread_total`; a paused transfer no longer counts against its
/// host's six. It fails with "the response body was not read" when the
/// page has not read for `stall`. A request whose page has neither read
/// nor waited for `stall` counts as dropped and is let go when the next
/// request starts; the page never has to say that it dropped a response.
struct HttpBodyLimits {
  std::size_t max_unread = 2 * 1024 * 1024;
  std::size_t max_unread_total = 32 * 1024 * 1024;
  /// The most one `fetch_read_body` gives: few round trips for a large body.
  std::size_t piece = 1024 * 1024;
  std::chrono::milliseconds stall = std::chrono::seconds(60);
};

class HttpBridge final : public Plugin {
 public:
  /// `table` gives the commands' scopes; the cookie jar lives in
  /// `data_dir`; `user_agent` goes with every request that has none of its
  /// own, until the web view's own is known.
  HttpBridge(Runtime& runtime, const PermissionTable& table, std::string data_dir,
             std::string user_agent = {}, HttpBodyLimits limits = {});
  /// Aborts every transfer still running.
  ~HttpBridge() override;

  /// Requests of a page that is gone are cancelled at once, their
  /// connections closed and their bodies let go.
  void page_ended(std::uint64_t page) override;
  /// From then on the web view's user agent goes with every request.
  void user_agent_known(const std::string& agent) override { user_agent_ = agent; }
  /// Cancels every request, before the network loop stops.
  void shutdown() override;

  std::string name() const override { return "http"; }
  bool setup(App& app, std::string& error) override;
  bool handle(const std::string& command, Invoke& call,
              const std::vector<const CommandGrant*>& grants) override;

  /// Opens the cookie jar; `setup` calls it.
  Status start();
  std::string cookie_jar_path() const;

 private:
  void fetch(Invoke& call, const std::vector<const CommandGrant*>& grants);
  void cancel_all();

  CurlLoop& loop_;
  const PermissionTable& table_;
  std::string data_dir_;
  std::string user_agent_;
  HttpBodyLimits limits_;
  std::shared_ptr<CookieJar> jar_;
  std::shared_ptr<HttpRequests> requests_;
};

}  // namespace shell
