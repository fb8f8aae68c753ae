// The forms a redirect answer takes on the wire, for tests of a client that
// follows redirects: whether its body is complete with its head, and so
// whether the client may send the next hop on the same connection.
#pragma once

#include <string>
#include <vector>

#include "wire_http.hpp"

namespace testing_http {

/// A redirect to "/akhir" in one form, each head with a cookie of its own
/// ("hop<n>=1" for the n-th form).
struct RedirectShape {
  const char* name;
  WireAnswer answer;
  /// Its connection carries the next hop: the body came whole with the
  /// head. Otherwise the client closes it, with the body unread.
  bool reused;
};

/// A body that goes on and on: 1 KiB every 100 ms for a minute.
inline WireAnswer streaming(std::string head, std::string piece = std::string(1024, 'x')) {
  WireAnswer a;
  a.bytes = std::move(head);
  a.piece = std::move(piece);
  a.pieces = 600;
  a.gap = std::chrono::milliseconds(100);
  a.then = WireAnswer::Then::close;
  return a;
}

inline std::vector<RedirectShape> redirect_shapes() {
  const auto head = [](int n, const std::string& status_line, const std::string& rest) {
    return status_line + "\r\nLocation: /akhir\r\nSet-Cookie: hop" + std::to_string(n) + "=1; Path=/\r\n" +
           rest + "\r\n";
  };
  const std::string chunk = "400\r\n" + std::string(1024, 'x') + "\r\n";
  return {
      {"Connection: close, no length, 1 KiB every 100 ms",
       streaming(head(0, "HTTP/1.1 302 Found", "Connection: close\r\n")), false},
      {"keep-alive, Content-Length: 0", at_once(head(1, "HTTP/1.1 302 Found", "Content-Length: 0\r\n")),
       true},
      {"keep-alive, a short body with the head",
       at_once(head(2, "HTTP/1.1 301 Moved Permanently", "Content-Length: 6\r\n") + "pindah"), true},
      {"keep-alive, chunked, whole with the head",
       at_once(head(3, "HTTP/1.1 307 Temporary Redirect", "Transfer-Encoding: chunked\r\n") +
               "6\r\npindah\r\n0\r\n\r\n"),
       true},
      {"keep-alive, chunked, a chunk every 100 ms",
       streaming(head(4, "HTTP/1.1 302 Found", "Transfer-Encoding: chunked\r\n"), chunk), false},
      {"keep-alive, a length whose body never comes",
       at_once(head(5, "HTTP/1.1 302 Found", "Content-Length: 1000\r\n"), WireAnswer::Then::hold), false},
      {"HTTP/1.0, no length, 1 KiB every 100 ms", streaming(head(6, "HTTP/1.0 302 Found", "")), false},
      {"HTTP/1.0 keep-alive, Content-Length: 0",
       at_once(head(7, "HTTP/1.0 303 See Other", "Connection: keep-alive\r\nContent-Length: 0\r\n")), true},
  };
}

/// The answer at "/akhir", on a connection kept open.
inline WireAnswer redirect_target_answer(const WireRequest& r) {
  return at_once(std::string("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n") +
                 (r.method == "HEAD" ? "" : "akhir"));
}

}  // namespace testing_http
