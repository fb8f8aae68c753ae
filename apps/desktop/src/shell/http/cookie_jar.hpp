// The HTTP bridge's cookie jar: one cookie store shared by every transfer,
// kept in a file readable by the owner alone so it survives a restart.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "curl_handles.hpp"
#include "result.hpp"

namespace shell {

class CookieJar {
 public:
  /// Creates `dir` (mode 0700) where it is missing and the jar file
  /// "cookies.txt" in it (mode 0600), and loads the cookies kept there.
  static Result<std::shared_ptr<CookieJar>> open(const std::string& dir);

  ~CookieJar();
  CookieJar(const CookieJar&) = delete;
  CookieJar& operator=(const CookieJar&) = delete;

  /// Shares cookies, DNS answers and TLS sessions between transfers.
  CURLSH* share() const { return share_.get(); }
  const std::string& path() const { return path_; }

  /// Writes every cookie the transfers know to the jar file (replaced whole,
  /// mode 0600) when they differ from what was written last.
  Status save();

 private:
  explicit CookieJar(std::string path);
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlock(CURL*, curl_lock_data data, void* self);

  std::string path_;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
  CurlShare share_;
  std::mutex save_mutex_;
  std::optional<std::string> saved_;
};

}  // namespace shell
