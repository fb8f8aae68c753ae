// The exclusive lock whose holder is the running instance. The lock goes
// with the process, so a crashed instance leaves none behind; the file
// itself stays in place so that every start locks the same file.
#pragma once

#include <optional>
#include <string>

#include "result.hpp"
#include "unique_fd.hpp"

namespace shell {

class InstanceLock {
 public:
  /// Takes the lock on `path`, creating the file with mode 0600; no lock
  /// when another process holds it. The descriptor is closed in programs the
  /// process starts, so none of them can keep the lock alive.
  static Result<std::optional<InstanceLock>> try_acquire(const std::string& path);

  int fd() const { return fd_.get(); }

 private:
  explicit InstanceLock(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

}  // namespace shell
