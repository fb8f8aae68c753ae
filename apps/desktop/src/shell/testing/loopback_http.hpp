// A small HTTP/1.1 server on 127.0.0.1 for tests: one thread per
// connection, one request per connection, answers made by a handler.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

  explicit LoopbackHttp(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 64) != 0)
      throw std::runtime_error("loopback server cannot listen");
    socklen_t len = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  ~LoopbackHttp() {
    stopping_ = true;
    char c = 0;
    (void)!::write(wake_[1], &c, 1);
    acceptor_.join();
    std::vector<std::thread> workers;
    {
      std::lock_guard lock(m_);
      workers = std::move(workers_);
    }
    for (auto& t : workers) t.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
  }

  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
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
  void accept_loop() {
    for (;;) {
      pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents || stopping_) return;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard lock(m_);
      workers_.emplace_back([this, fd] { serve(fd); });
    }
  }

  /// Reads until `want` holds or the peer closes; false when stopping or closed.
  bool fill(int fd, std::string& data, const std::function<bool()>& want) {
    while (!want()) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) return false;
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
    if (!fill(fd, ignored, [] { return false; }) && !stopping_) {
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
    if (!fill(fd, data, [&] { return (head_end = data.find("\r\n\r\n")) != std::string::npos; })) {
      ::close(fd);
      return;
    }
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
      ::close(fd);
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
    for (std::size_t i = 0; i < pieces && !stopping_; ++i) {
      if (i > 0) std::this_thread::sleep_for(reply.gap);
      if (!no_body) out += reply.body.substr(std::min(i * part, reply.body.size()), part);
      send_all(fd, out);
      out.clear();
    }
    if (reply.announced && !reply.cut_short) hold(fd);
    ::close(fd);
  }

  Handler handler_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex m_;
  std::condition_variable changed_;
  std::vector<std::thread> workers_;
  std::vector<SeenRequest> seen_;
  std::size_t closed_by_client_ = 0;
};

}  // namespace testing_http
