/*
 * Opens or creates the lock file without following a link, then tries a non-blocking exclusive
 * `flock`, retrying only on EINTR. A lock already held yields an empty optional, not an error.
 */
#include "instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

namespace shell {

Result<std::optional<InstanceLock>> InstanceLock::try_acquire(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return fail("cannot open " + path + ": " + std::strerror(errno));
  for (;;) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
      return std::optional<InstanceLock>(InstanceLock(std::move(fd)));
    if (errno == EWOULDBLOCK) return std::optional<InstanceLock>();
    if (errno != EINTR) return fail("cannot lock " + path + ": " + std::strerror(errno));
  }
}

}  // namespace shell
