// A small HTTP/1.1 server on 127.0.0.1 for tests of what goes over the
// wire: each answer is given as raw bytes, sent at once or in timed pieces,
// and a connection serves one request after another until an answer closes
// it or the client does. It numbers each request by its connection and
// counts the connections that the client closed.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "loopback_http.hpp"
#include "loopback_listener.hpp"

namespace testing_http {

/// One answer as bytes on the wire.
struct WireAnswer {
  enum class Then {
    next,   // wait for the connection's next request
    close,  // close the connection
    hold,   // keep it open, sending nothing, until the client closes it
  };
  std::string bytes;  // the head, and whatever comes with it
  /// Then `piece`, `pieces` times, `gap` apart (the first `gap` after `bytes`).
  std::string piece;
  std::size_t pieces = 0;
  std::chrono::milliseconds gap{0};
  Then then = Then::next;
  std::chrono::milliseconds delay{0};  // before anything is sent
};

/// `bytes` at once, then `then`.
inline WireAnswer at_once(std::string bytes, WireAnswer::Then then = WireAnswer::Then::next) {
  WireAnswer a;
  a.bytes = std::move(bytes);
  a.then = then;
  return a;
}

struct WireRequest : SeenRequest {
  std::size_t connection = 0;  // 1 for the first connection accepted
};

class WireHttp {
 public:
  using Handler = std::function<WireAnswer(const WireRequest&)>;

  explicit WireHttp(Handler handler) : handler_(std::move(handler)) {}

  int port() const { return listener_.port(); }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port()) + path;
  }

  std::vector<WireRequest> requests() {
    std::lock_guard lock(m_);
    return seen_;
  }
  /// Waits until the client has closed `n` connections.
  bool wait_closed(std::size_t n, std::chrono::milliseconds limit) {
    std::unique_lock lock(m_);
    return changed_.wait_for(lock, limit, [&] { return closed_by_client_ >= n; });
  }

 private:
  enum class Wait { done, client_closed, stopping };

  /// Reads into `data` until `enough` holds, or, with `enough` null, until
  /// `until` has come; the client's bytes in the meantime are kept.
  Wait read(int fd, std::string& data, const std::function<bool()>& enough,
            std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max()) {
    for (;;) {
      if (enough && enough()) return Wait::done;
      int timeout = -1;
      if (until != std::chrono::steady_clock::time_point::max()) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Wait::done;
        timeout = static_cast<int>(left.count());
      }
      const auto ready = listener_.wait_readable(fd, timeout);
      if (ready == LoopbackListener::Ready::stopping) return Wait::stopping;
      if (ready == LoopbackListener::Ready::timed_out) continue;
      char buf[65536];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) return client_closed();
      data.append(buf, static_cast<std::size_t>(n));
    }
  }

  Wait pause(int fd, std::string& data, std::chrono::milliseconds d) {
    return read(fd, data, nullptr, std::chrono::steady_clock::now() + d);
  }

  Wait send(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return client_closed();
      done += static_cast<std::size_t>(n);
    }
    return Wait::done;
  }

  Wait client_closed() {
    std::lock_guard lock(m_);
    ++closed_by_client_;
    changed_.notify_all();
    return Wait::client_closed;
  }

  /// Parses the request at the front of `data` and takes it out.
  static WireRequest take_request(std::string& data, std::size_t head_end) {
    WireRequest req;
    const std::size_t line_end = data.find("\r\n");
    const std::string first = data.substr(0, line_end);
    const auto sp1 = first.find(' '), sp2 = first.rfind(' ');
    req.method = first.substr(0, sp1);
    req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    for (std::size_t pos = line_end + 2; pos < head_end;) {
      const std::size_t e = data.find("\r\n", pos);
      const std::string line = data.substr(pos, e - pos);
      const auto colon = line.find(':');
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      req.headers.emplace_back(line.substr(0, colon), value);
      pos = e + 2;
    }
    data.erase(0, head_end + 4);
    return req;
  }

  void serve(int fd, std::size_t connection) {
    std::string data;
    for (;;) {
      std::size_t head_end = std::string::npos;
      if (read(fd, data, [&] { return (head_end = data.find("\r\n\r\n")) != std::string::npos; }) !=
          Wait::done)
        return;
      WireRequest req = take_request(data, head_end);
      req.connection = connection;
      const std::string length = req.header("content-length");
      const std::size_t want = length.empty() ? 0 : std::stoul(length);
      if (read(fd, data, [&] { return data.size() >= want; }) != Wait::done) return;
      req.body = data.substr(0, want);
      data.erase(0, want);

      const WireAnswer answer = handler_(req);
      {
        std::lock_guard lock(m_);
        seen_.push_back(req);
        changed_.notify_all();
      }
      if (pause(fd, data, answer.delay) != Wait::done || send(fd, answer.bytes) != Wait::done) return;
      for (std::size_t i = 0; i < answer.pieces; ++i)
        if (pause(fd, data, answer.gap) != Wait::done || send(fd, answer.piece) != Wait::done) return;
      if (answer.then == WireAnswer::Then::close) return;
      if (answer.then == WireAnswer::Then::hold) {
        read(fd, data, [] { return false; });
        return;
      }
    }
  }

  Handler handler_;
  std::mutex m_;
  std::condition_variable changed_;
  std::vector<WireRequest> seen_;
  std::size_t closed_by_client_ = 0;
  // Last: it goes first, ending the connections' threads before what they use.
  LoopbackListener listener_{[this](int fd, std::size_t number) { serve(fd, number); }};
};

}  // namespace testing_http
