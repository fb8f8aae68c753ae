#include "curl_loop.hpp"

#include <pthread.h>

#include <algorithm>

#include "curl_handles.hpp"
#include "url_parts.hpp"

namespace shell {
namespace {

CURLM* make_multi() {
  curl_init_once();
  CURLM* multi = curl_multi_init();
  if (multi) {
    // The six a host are counted here, by transfer, so that held ones can
    // be left out; libcurl bounds the connections of all hosts together.
    curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, CurlLoop::kConnections);
  }
  return multi;
}

/// What the six a host are counted by: scheme, host and port, as the
/// address names them.
std::string host_key(const std::string& url) { return origin_of(url).value_or(url); }

// The longest the loop sleeps with nothing to do; a job posted or a socket
// that becomes ready wakes it at once.
constexpr int kIdleWaitMs = 60'000;

}  // namespace

CurlLoop::CurlLoop() : multi_(make_multi()) {}

CurlLoop::~CurlLoop() {
  stop();
  if (multi_) curl_multi_cleanup(multi_);
}

void CurlLoop::post(std::function<void()> job) {
  std::function<void()> dropped;
  {
    std::lock_guard lock(mutex_);
    if (stopped_ || !multi_) {
      dropped = std::move(job);
    } else {
      posted_.push_back(std::move(job));
      if (!thread_.joinable()) {
        thread_ = std::thread([this] { run(); });
        pthread_setname_np(thread_.native_handle(), "http-loop");
      }
    }
  }
  if (!dropped) curl_multi_wakeup(multi_);
}

void CurlLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || stopped_) return;
    stopping_ = true;
    if (!thread_.joinable()) {
      stopped_ = true;
      return;
    }
  }
  curl_multi_wakeup(multi_);
  thread_.join();
}

void CurlLoop::add(CURL* easy, const std::string& url, std::function<void(CURLcode)> done) {
  if (ending_) {
    refused_[easy] = {++refusals_, std::move(done)};
    return refuse(easy, CURLE_ABORTED_BY_CALLBACK);
  }
  Entry& entry = running_[easy];
  entry.done = std::move(done);
  entry.host = host_key(url);
  hosts_[entry.host].waiting.push_back(easy);
  admissions_due_ = true;
}

void CurlLoop::refuse(CURL* easy, CURLcode why) {
  post([this, easy, n = refusals_, why] {
    auto it = refused_.find(easy);
    if (it == refused_.end() || it->second.first != n) return;
    auto done = std::move(it->second.second);
    refused_.erase(it);
    done(why);
  });
}

void CurlLoop::admit_waiting() {
  // Only from the loop itself, between libcurl's calls: libcurl takes no
  // new handle inside a transfer's callback.
  if (!admissions_due_) return;
  admissions_due_ = false;
  for (auto host = hosts_.begin(); host != hosts_.end();) {
    auto& [key, h] = *host;
    while (!h.waiting.empty() && h.active < kConnectionsPerHost) {
      CURL* const easy = h.waiting.front();
      h.waiting.pop_front();
      Entry& entry = running_.at(easy);
      if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
        refused_[easy] = {++refusals_, std::move(entry.done)};
        running_.erase(easy);
        refuse(easy, CURLE_FAILED_INIT);
        continue;
      }
      entry.admitted = true;
      ++h.active;
    }
    if (h.active == 0 && h.waiting.empty()) {
      host = hosts_.erase(host);
    } else {
      ++host;
    }
  }
}

std::function<void(CURLcode)> CurlLoop::take(CURL* easy) {
  auto it = running_.find(easy);
  if (it == running_.end()) return nullptr;
  Entry entry = std::move(it->second);
  running_.erase(it);
  Host& h = hosts_[entry.host];
  if (!entry.admitted) {
    std::erase(h.waiting, easy);
  } else {
    curl_multi_remove_handle(multi_, easy);
    if (!entry.held) --h.active;
  }
  admissions_due_ = true;
  return std::move(entry.done);
}

void CurlLoop::remove(CURL* easy) {
  if (refused_.erase(easy) == 0) take(easy);
}

void CurlLoop::hold(CURL* easy, bool held) {
  auto it = running_.find(easy);
  if (it == running_.end() || it->second.held == held) return;
  it->second.held = held;
  if (!it->second.admitted) return;
  Host& h = hosts_[it->second.host];
  if (held) {
    --h.active;
    admissions_due_ = true;
  } else {
    ++h.active;
  }
}

void CurlLoop::end_after_head(CURL* easy) {
  auto it = running_.find(easy);
  if (it == running_.end() || it->second.head_enough) return;
  it->second.head_enough = true;
  marked_.push_back(easy);
}

void CurlLoop::at(Clock::time_point when, std::function<void()> job) {
  if (!ending_) timers_.emplace(when, std::move(job));
}

void CurlLoop::run() {
  for (;;) {
    std::vector<std::function<void()>> jobs;
    {
      std::lock_guard lock(mutex_);
      if (stopping_ && posted_.empty() && running_.empty()) {
        stopped_ = true;
        return;
      }
      jobs.swap(posted_);
      ending_ = stopping_;
    }
    for (auto& job : jobs) job();
    jobs.clear();
    if (ending_) {
      timers_.clear();
      marked_.clear();
      while (!running_.empty()) take(running_.begin()->first)(CURLE_ABORTED_BY_CALLBACK);
      continue;
    }
    int still_running = 0;
    admit_waiting();
    curl_multi_perform(multi_, &still_running);
    finish_transfers();
    end_marked_transfers();
    run_timers();
    admit_waiting();
    curl_multi_poll(multi_, nullptr, 0, wait_ms(), nullptr);
  }
}

void CurlLoop::finish_transfers() {
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    CURL* const easy = msg->easy_handle;
    const CURLcode code = msg->data.result;
    auto it = running_.find(easy);
    if (it == running_.end()) continue;
    // What came after a head that was all the transfer needed is no
    // concern of its caller, a failure of it neither.
    const bool head_enough = it->second.head_enough;
    if (auto done = take(easy)) done(head_enough ? CURLE_OK : code);
  }
}

void CurlLoop::end_marked_transfers() {
  std::vector<CURL*> marked;
  marked.swap(marked_);
  for (CURL* easy : marked) {
    // Gone, or taken back and added again, since it was marked.
    auto it = running_.find(easy);
    if (it == running_.end() || !it->second.head_enough) continue;
    // Out of libcurl's multi handle before its answer has ended: libcurl
    // closes the connection (cancels the stream, over HTTP/2; see `take`)
    // rather than read the rest.
    if (auto done = take(easy)) done(CURLE_OK);
  }
}

void CurlLoop::run_timers() {
  const auto now = Clock::now();
  while (!timers_.empty() && timers_.begin()->first <= now) {
    auto job = std::move(timers_.begin()->second);
    timers_.erase(timers_.begin());
    job();
  }
}

int CurlLoop::wait_ms() const {
  if (timers_.empty()) return kIdleWaitMs;
  const auto left = timers_.begin()->first - Clock::now();
  // Rounded up: waking before the timer is due would only spin.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, kIdleWaitMs));
}

}  // namespace shell
