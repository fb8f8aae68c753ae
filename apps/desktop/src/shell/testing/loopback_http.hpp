// A small HTTP/1.1 server on 127.0.0.1 for tests: one thread per
// connection, one request per connection, answers made by a handler.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "loopback_listener.hpp"

namespace testing_http {

using Headers = std::vector<std::pair<std::string, std::string>>;

inline std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct SeenRequest {
  std::string method;
  std::string target;
  Headers headers;
  std::string body;

  /// Every value of a header, in order.
  std::vector<std::string> all(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& [k, v] : headers)
      if (lower(k) == lower(name)) out.push_back(v);
    return out;
  }
  std::string header(const std::string& name) const {
    auto v = all(name);
    return v.empty() ? std::string() : v.front();
  }
  bool has(const std::string& name) const { return !all(name).empty(); }
};

struct Reply {
  int status = 200;
  std::string reason = "OK";
  Headers headers;
  std::string body;
  /// Send nothing and keep the connection open until the client closes it.
  bool never = false;
  /// Send the head and `body`, announce `announced` bytes, then hold.
  std::size_t announced = 0;
  /// With `announced`: close the connection after `body` instead of holding it.
  bool cut_short = false;
  /// Send the body in this many parts, `gap` apart (after the head and first part).
  std::size_t pieces = 1;
  std::chrono::milliseconds gap{0};
};

class LoopbackHttp {
 public:
  using Handler = std::function<Reply(const SeenRequest&)>;

  explicit LoopbackHttp(Handler handler) : handler_(std::move(handler)) {}

  int port() const { return listener_.port(); }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port()) + path;
  }

  std::vector<SeenRequest> requests() {
    std::lock_guard lock(m_);
    return seen_;
  }

  /// Waits until `n` requests have arrived.
  bool wait_requests(std::size_t n, std::chrono::milliseconds limit) {
    std::unique_lock lock(m_);
    return changed_.wait_for(lock, limit, [&] { return seen_.size() >= n; });
  }

  /// Waits until a client has closed `n` held connections.
  bool wait_closed(std::size_t n, std::chrono::milliseconds limit) {
    std::unique_lock lock(m_);
    return changed_.wait_for(lock, limit, [&] { return closed_by_client_ >= n; });
  }

 private:
  /// Reads until `want` holds or the peer closes; false when stopping or closed.
  bool fill(int fd, std::string& data, const std::function<bool()>& want) {
    while (!want()) {
      if (listener_.wait_readable(fd, -1) != LoopbackListener::Ready::readable) return false;
      char buf[65536];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) return false;
      data.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }

  /// Blocks until the client closes the connection or the server stops.
  void hold(int fd) {
    std::string ignored;
    if (!fill(fd, ignored, [] { return false; }) && !listener_.stopping()) {
      std::lock_guard lock(m_);
      ++closed_by_client_;
      changed_.notify_all();
    }
  }

  static void send_all(int fd, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
      const ssize_t n = ::send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  void serve(int fd) {
    std::string data;
    std::size_t head_end = std::string::npos;
    if (!fill(fd, data, [&] { return (head_end = data.find("\r\n\r\n")) != std::string::npos; })) return;
    SeenRequest req;
    std::size_t line_end = data.find("\r\n");
    std::string first = data.substr(0, line_end);
    auto sp1 = first.find(' '), sp2 = first.rfind(' ');
    req.method = first.substr(0, sp1);
    req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    std::size_t pos = line_end + 2;
    while (pos < head_end) {
      std::size_t e = data.find("\r\n", pos);
      std::string line = data.substr(pos, e - pos);
      auto colon = line.find(':');
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      req.headers.emplace_back(line.substr(0, colon), value);
      pos = e + 2;
    }
    const std::string length = req.header("content-length");
    const std::size_t want = head_end + 4 + (length.empty() ? 0 : std::stoul(length));
    fill(fd, data, [&] { return data.size() >= want; });
    req.body = data.substr(head_end + 4, want - head_end - 4);

    Reply reply = handler_(req);
    {
      std::lock_guard lock(m_);
      seen_.push_back(req);
      changed_.notify_all();
    }
    if (reply.never) {
      hold(fd);
      return;
    }
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) +
                      (reply.reason.empty() ? " " : " " + reply.reason) + "\r\n";
    for (const auto& [k, v] : reply.headers) out += k + ": " + v + "\r\n";
    const bool no_body = reply.status == 204 || reply.status == 304 || req.method == "HEAD";
    if (!no_body)
      out +=
          "Content-Length: " + std::to_string(reply.announced ? reply.announced : reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    const std::size_t pieces = no_body ? 1 : std::max<std::size_t>(reply.pieces, 1);
    const std::size_t part = (reply.body.size() + pieces - 1) / pieces;
    for (std::size_t i = 0; i < pieces && !listener_.stopping(); ++i) {
      if (i > 0) std::this_thread::sleep_for(reply.gap);
      if (!no_body) out += reply.body.substr(std::min(i * part, reply.body.size()), part);
      send_all(fd, out);
      out.clear();
    }
    if (reply.announced && !reply.cut_short) hold(fd);
  }

  Handler handler_;
  std::mutex m_;
  std::condition_variable changed_;
  std::vector<SeenRequest> seen_;
  std::size_t closed_by_client_ = 0;
  // Last: it goes first, ending the connections' threads before what they use.
  LoopbackListener listener_{[this](int fd, std::size_t) { serve(fd); }};
};

}  // namespace testing_http
