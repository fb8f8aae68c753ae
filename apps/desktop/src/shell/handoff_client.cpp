/*
 * Sends one hand-off message to the running instance over a non-blocking unix socket and waits for
 * its one-byte acknowledgement. Both the sending and the waiting share a single deadline. A
 * missing or refusing listener comes back as `Unreachable` and a connection closed without the
 * acknowledgement as `Dropped`, both outcomes the caller may retry. A listener owned by another
 * user, a timeout and unexpected system errors come back as failures.
 */
#include "handoff_client.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "handoff.hpp"
#include "unique_fd.hpp"

namespace shell {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0, so a passed deadline makes `poll` return at once instead of waiting forever on a
// negative timeout.
int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

/// Waits until `fd` is ready for `events` or the deadline passes.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  // `poll` is retried after a signal with the remaining time recomputed, so interruptions do not
  // extend the deadline.
  for (;;) {
    pollfd p{fd, events, 0};
    const int rc = ::poll(&p, 1, remaining_ms(deadline));
    if (rc > 0) return true;
    if (rc == 0) return false;
    if (errno != EINTR) return true;  // let the next call report the error
  }
}

bool closed_by_peer(int error) { return error == EPIPE || error == ECONNRESET; }

}  // namespace

// The steps are: connect, check that the listener belongs to this user, send everything, then read
// one byte.
Result<HandoffOutcome> send_handoff(const std::string& path, const std::string& message,
                                    std::chrono::milliseconds timeout) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path plus its terminating zero must fit in `sun_path`, so a path exactly as long as the
  // field is rejected.
  if (path.size() >= sizeof(addr.sun_path)) return fail("the socket path " + path + " is too long");
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);

  // Non-blocking, so sends and receives return EAGAIN instead of stalling, and `wait_for` enforces
  // the deadline.
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return fail(std::string("cannot create a socket: ") + std::strerror(errno));
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    // A unix socket connects at once or not at all; a full backlog is
    // EAGAIN, which, like a missing or dead listener, is worth another try.
    if (errno == ENOENT || errno == ECONNREFUSED || errno == EAGAIN) return HandoffOutcome::Unreachable;
    return fail("cannot connect to " + path + ": " + std::strerror(errno));
  }

  // SO_PEERCRED reports the credentials of the process that created the listening socket, so a
  // socket left at this path by another user is refused before any data is sent.
  ucred peer{};
  socklen_t size = sizeof(peer);
  if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
    return fail(std::string("cannot identify the running instance: ") + std::strerror(errno));
  }
  if (peer.uid != ::getuid()) return fail("the socket " + path + " belongs to another user");

  // One deadline covers both sending and waiting for the acknowledgement.
  const auto deadline = Clock::now() + timeout;
  std::size_t sent = 0;
  while (sent < message.size()) {
    // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE that would end the process.
    const ssize_t n = ::send(fd.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n >= 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (closed_by_peer(errno)) return HandoffOutcome::Dropped;
    if (errno != EAGAIN) return fail(std::string("cannot send the hand-off: ") + std::strerror(errno));
    if (!wait_for(fd.get(), POLLOUT, deadline)) return fail("the running instance did not answer");
  }

  for (;;) {
    char ack = 0;
    const ssize_t n = ::recv(fd.get(), &ack, 1, 0);
    // Any byte other than `kHandoffAck` counts as not delivered.
    if (n == 1) return ack == kHandoffAck ? HandoffOutcome::Delivered : HandoffOutcome::Dropped;
    // The server closes without answering when it cannot decode the message or is shutting down.
    if (n == 0) return HandoffOutcome::Dropped;
    if (errno == EINTR) continue;
    if (closed_by_peer(errno)) return HandoffOutcome::Dropped;
    if (errno != EAGAIN) return fail(std::string("cannot read the answer: ") + std::strerror(errno));
    if (!wait_for(fd.get(), POLLIN, deadline)) return fail("the running instance did not answer");
  }
}

}  // namespace shell
