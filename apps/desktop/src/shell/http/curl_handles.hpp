// Owning handles for libcurl's easy handles, share handles, URL handles
// and header lists.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace shell {

/// Initialises libcurl once per process; safe from any thread.
void curl_init_once();

struct CurlEasyFree {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyFree>;

struct CurlShareFree {
  void operator()(CURLSH* h) const { curl_share_cleanup(h); }
};
using CurlShare = std::unique_ptr<CURLSH, CurlShareFree>;

struct CurlUrlFree {
  void operator()(CURLU* h) const { curl_url_cleanup(h); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlFree>;

struct CurlTextFree {
  void operator()(char* p) const { curl_free(p); }
};
using CurlText = std::unique_ptr<char, CurlTextFree>;

/// A header list for CURLOPT_HTTPHEADER.
class CurlSlist {
 public:
  CurlSlist() = default;
  ~CurlSlist() { curl_slist_free_all(list_); }
  CurlSlist(const CurlSlist&) = delete;
  CurlSlist& operator=(const CurlSlist&) = delete;

  /// False when libcurl could not allocate the entry.
  bool append(const std::string& line) {
    curl_slist* next = curl_slist_append(list_, line.c_str());
    if (!next) return false;
    list_ = next;
    return true;
  }
  curl_slist* get() const { return list_; }
  void clear() {
    curl_slist_free_all(list_);
    list_ = nullptr;
  }

 private:
  curl_slist* list_ = nullptr;
};

}  // namespace shell
