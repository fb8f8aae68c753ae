#include "curl_loop.hpp"

#include <pthread.h>

#include <algorithm>

#include "curl_handles.hpp"

namespace shell {
namespace {

CURLM* make_multi() {
  curl_init_once();
  CURLM* multi = curl_multi_init();
  if (multi) {
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, CurlLoop::kConnectionsPerHost);
    curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, CurlLoop::kConnections);
  }
  return multi;
}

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

void CurlLoop::add(CURL* easy, std::function<void(CURLcode)> done) {
  CURLcode refused = CURLE_OK;
  if (ending_) {
    refused = CURLE_ABORTED_BY_CALLBACK;
  } else if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
    refused = CURLE_FAILED_INIT;
  }
  if (refused != CURLE_OK) {
    // Told from a job of its own, so that `done` never runs inside `add`.
    post([done = std::move(done), refused] { done(refused); });
    return;
  }
  running_[easy] = std::move(done);
}

void CurlLoop::remove(CURL* easy) {
  auto it = running_.find(easy);
  if (it == running_.end()) return;
  curl_multi_remove_handle(multi_, easy);
  running_.erase(it);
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
      while (!running_.empty()) {
        auto it = running_.begin();
        CURL* easy = it->first;
        auto done = std::move(it->second);
        running_.erase(it);
        curl_multi_remove_handle(multi_, easy);
        done(CURLE_ABORTED_BY_CALLBACK);
      }
      continue;
    }
    int still_running = 0;
    curl_multi_perform(multi_, &still_running);
    finish_transfers();
    run_timers();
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
    auto done = std::move(it->second);
    running_.erase(it);
    curl_multi_remove_handle(multi_, easy);
    done(code);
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
