/*
 * Settles on the per-user instance directory. The runtime directory is taken as given when it
 * passes `usable_runtime_dir`; otherwise a fallback under `fallback_base` is created or reused.
 * The fallback is then inspected and tightened to 0700. Both choices must leave room for the
 * socket name.
 */
#include "instance_dir.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace shell {

namespace {

bool fits_socket(const std::string& dir, const std::string& identifier) {
  // The 1 is the slash and the 5 is ".sock"; a 20-byte dir with a 19-byte identifier needs 45 <=
  // 107.
  return dir.size() + 1 + identifier.size() + 5 <= kMaxSocketPath;
}

bool usable_runtime_dir(const char* dir, const std::string& identifier, uid_t uid) {
  if (dir == nullptr || dir[0] != '/' || !fits_socket(dir, identifier)) return false;
  struct stat st {};
  if (::stat(dir, &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}

}  // namespace

Result<std::string> instance_directory(const char* runtime_dir, const std::string& fallback_base,
                                       const std::string& identifier, uid_t uid) {
  if (usable_runtime_dir(runtime_dir, identifier, uid)) return std::string(runtime_dir);

  const std::string dir = fallback_base + "/" + identifier + "-" + std::to_string(uid);
  if (!fits_socket(dir, identifier)) return fail("the instance directory " + dir + " is too long");
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail("cannot create " + dir + ": " + std::strerror(errno));
  }
  struct stat st {};
  // `lstat`, not `stat`, so that a link at this path is seen as a link and refused rather than
  // followed.
  if (::lstat(dir.c_str(), &st) != 0) return fail("cannot inspect " + dir + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode) || st.st_uid != uid) {
    return fail(dir + " is not a directory of this user");
  }
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
    return fail("cannot make " + dir + " private: " + std::strerror(errno));
  }
  return dir;
}

}  // namespace shell
