/*
 * Keeps one libcurl share handle that pools cookies, DNS answers and TLS sessions for transfers,
 * backed by a Netscape-format cookie file. `open` creates the directory and file with owner-only
 * modes, wires the share's lock callbacks to per-kind mutexes in the jar, then loads the file into
 * the share through a short-lived easy handle. `save` lists the share's cookies through another
 * easy handle and replaces the file through a temporary file and rename, skipping the write when
 * the text equals the last one written.
 */
#include "cookie_jar.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace shell {
namespace {

std::string system_error(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

/// mkdir -p with mode 0700 for every directory it creates.
Status make_directories(const std::string& dir) {
  if (dir.empty()) return fail("no directory given for the cookie jar");
  // Searching from index 1 skips a leading '/', so "/a/b" tries "/a" and then "/a/b" (npos makes
  // substr take the whole string); EEXIST is accepted so existing parents pass.
  for (std::size_t pos = dir.find('/', 1);; pos = dir.find('/', pos + 1)) {
    const std::string prefix = dir.substr(0, pos);
    if (!prefix.empty() && mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
      return fail(system_error("cannot create directory", prefix));
    if (pos == std::string::npos) break;
  }
  struct stat st {};
  // Needed because mkdir also reports EEXIST when a non-directory already has that name.
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail("not a directory: " + dir);
  return ok();
}

Status write_all(int fd, const std::string& text, const std::string& path) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A write cut short by a signal is retried, and a partial write advances `done` until all of
    // `text` is written.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(system_error("cannot write", path));
    done += static_cast<std::size_t>(n);
  }
  return ok();
}

}  // namespace

void curl_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CookieJar::CookieJar(std::string path) : path_(std::move(path)) {}

CookieJar::~CookieJar() = default;

void CookieJar::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  // `locks_` is indexed by the kind of data, so cookie, DNS and TLS-session access each take their
  // own mutex.
  static_cast<CookieJar*>(self)->locks_[data].lock();
}

void CookieJar::unlock(CURL*, curl_lock_data data, void* self) {
  static_cast<CookieJar*>(self)->locks_[data].unlock();
}

Result<std::shared_ptr<CookieJar>> CookieJar::open(const std::string& dir) {
  curl_init_once();
  if (auto made = make_directories(dir); !made) return fail(made.error());
  std::shared_ptr<CookieJar> jar(new CookieJar(dir + (dir.ends_with('/') ? "" : "/") + "cookies.txt"));

  // O_NOFOLLOW refuses a symlink at the jar path, and the mode applies only on creation, so fchmod
  // narrows a file that already existed.
  const int fd = ::open(jar->path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(system_error("cannot open cookie jar", jar->path_));
  const bool tightened = fchmod(fd, 0600) == 0;
  ::close(fd);
  if (!tightened) return fail(system_error("cannot restrict cookie jar", jar->path_));

  jar->share_.reset(curl_share_init());
  if (!jar->share_) return fail("cannot create the shared cookie store");
  CURLSH* sh = jar->share_.get();
  curl_share_setopt(sh, CURLSHOPT_LOCKFUNC, &CookieJar::lock);
  curl_share_setopt(sh, CURLSHOPT_UNLOCKFUNC, &CookieJar::unlock);
  // The raw jar pointer is what `lock` and `unlock` cast back.
  curl_share_setopt(sh, CURLSHOPT_USERDATA, jar.get());
  curl_share_setopt(sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  curl_share_setopt(sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);

  CurlEasy loader(curl_easy_init());
  if (!loader) return fail("cannot create a transfer handle");
  curl_easy_setopt(loader.get(), CURLOPT_SHARE, sh);
  curl_easy_setopt(loader.get(), CURLOPT_COOKIEFILE, jar->path_.c_str());
  // "RELOAD" reads the cookie file into the share's store at once, so the cookies remain after
  // `loader` is cleaned up.
  curl_easy_setopt(loader.get(), CURLOPT_COOKIELIST, "RELOAD");
  return jar;
}

Status CookieJar::save() {
  CurlEasy reader(curl_easy_init());
  if (!reader) return fail("cannot create a transfer handle");
  curl_easy_setopt(reader.get(), CURLOPT_SHARE, share_.get());
  curl_slist* cookies = nullptr;
  if (curl_easy_getinfo(reader.get(), CURLINFO_COOKIELIST, &cookies) != CURLE_OK)
    return fail("cannot list the cookies");
  std::string text = "# Netscape HTTP Cookie File\n";
  for (curl_slist* c = cookies; c; c = c->next) {
    text += c->data;
    text += '\n';
  }
  curl_slist_free_all(cookies);

  // Serialises writers and guards `saved_`; the listing above runs under the share's own cookie
  // lock instead.
  std::lock_guard guard(save_mutex_);
  if (saved_ && *saved_ == text) return ok();
  const std::string temp = path_ + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(system_error("cannot write cookie jar", temp));
  Status written =
      fchmod(fd, 0600) == 0 ? write_all(fd, text, temp) : fail(system_error("cannot restrict", temp));
  // fsync comes before rename so the new contents are on disk before they take the jar's name.
  if (written && fsync(fd) != 0) written = fail(system_error("cannot write", temp));
  ::close(fd);
  if (written && std::rename(temp.c_str(), path_.c_str()) != 0)
    written = fail(system_error("cannot replace cookie jar", path_));
  // On any failure `saved_` is left as it was, so the next call writes again.
  if (!written) ::unlink(temp.c_str());
  if (written) saved_ = std::move(text);
  return written;
}

}  // namespace shell
