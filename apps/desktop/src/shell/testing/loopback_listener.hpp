// The listening side of the tests' servers on 127.0.0.1: connections are
// accepted on a thread of their own and each is served on another, until
// the listener goes, which wakes every wait and joins the threads.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace testing_http {

class LoopbackListener {
 public:
  /// Serves one connection, numbered from 1 in the order accepted; the
  /// listener closes it once `serve` returns.
  using Serve = std::function<void(int fd, std::size_t number)>;

  explicit LoopbackListener(Serve serve) : serve_(std::move(serve)) {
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

  ~LoopbackListener() {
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
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int port() const { return port_; }
  bool stopping() const { return stopping_; }

  enum class Ready { readable, timed_out, stopping };
  /// Waits until `fd` can be read, at most `timeout_ms` (-1: no limit).
  Ready wait_readable(int fd, int timeout_ms) const {
    for (;;) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      const int n = ::poll(fds, 2, timeout_ms);
      if (n < 0) continue;
      if (fds[1].revents || stopping_) return Ready::stopping;
      return n == 0 ? Ready::timed_out : Ready::readable;
    }
  }

 private:
  void accept_loop() {
    for (std::size_t number = 1;;) {
      pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents || stopping_) return;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard lock(m_);
      workers_.emplace_back([this, fd, n = number++] {
        serve_(fd, n);
        ::close(fd);
      });
    }
  }

  Serve serve_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex m_;
  std::vector<std::thread> workers_;
};

}  // namespace testing_http
