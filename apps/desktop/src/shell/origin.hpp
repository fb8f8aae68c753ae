// The program's own origin, under which the carried pages are served.
#pragma once

#include <string_view>

namespace shell {

inline constexpr std::string_view kScheme = "lintara";
inline constexpr std::string_view kLocalOrigin = "lintara://localhost";
/// Origin named in connect-src for the command bridge; the bridge itself
/// travels over script messages, not over the network.
inline constexpr std::string_view kIpcOrigin = "ipc://localhost";

/// True for addresses of the carried pages ("lintara://localhost/...").
inline bool is_local_url(std::string_view url) {
  if (!url.starts_with(kLocalOrigin)) return false;
  const auto rest = url.substr(kLocalOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace shell
