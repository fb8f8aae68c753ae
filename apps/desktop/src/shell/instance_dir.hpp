// Where the running instance keeps its lock file and its hand-off socket:
// a directory that only this user can enter.
#pragma once

#include <sys/types.h>

#include <string>

#include "result.hpp"

namespace shell {

/// The longest socket path the system accepts (sun_path without its NUL).
inline constexpr std::size_t kMaxSocketPath = 107;

/// `runtime_dir` ($XDG_RUNTIME_DIR) when it is an absolute path to a
/// directory of `uid` that no one else may enter and leaves room for the
/// socket name `<identifier>.sock`; else `<fallback_base>/<identifier>-<uid>`,
/// created with mode 0700. The fallback is refused when it exists as
/// anything but a directory of `uid` (a link, a file, another user's).
Result<std::string> instance_directory(const char* runtime_dir, const std::string& fallback_base,
                                       const std::string& identifier, uid_t uid);

}  // namespace shell
