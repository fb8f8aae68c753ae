// The one thread that carries every network transfer of the program on
// libcurl's multi interface: no transfer holds a thread of its own, however
// long its server takes to answer. As in the web view's own network layer,
// transfers to one host share at most six connections, and all transfers at
// most 256; a transfer beyond that waits for a connection, in the order the
// transfers came.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace shell {

class CurlLoop {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr long kConnectionsPerHost = 6;
  static constexpr long kConnections = 256;

  /// The thread starts with the first job posted.
  CurlLoop();
  /// Same as `stop`.
  ~CurlLoop();
  CurlLoop(const CurlLoop&) = delete;
  CurlLoop& operator=(const CurlLoop&) = delete;

  /// Runs `job` on the loop's thread, after the jobs posted before it.
  /// Safe from any thread; a job posted once the loop has stopped is
  /// dropped without running.
  void post(std::function<void()> job);

  /// Runs the jobs already posted, then ends every transfer still under
  /// way (its `done` sees CURLE_ABORTED_BY_CALLBACK) and the thread. Timers
  /// still waiting are dropped.
  void stop();

  // The rest only on the loop's thread: from a posted job, a timer or a
  // callback of a transfer.

  /// Starts the transfer of `easy`, which the caller owns and keeps until
  /// `done` has been called or it has taken the transfer back with
  /// `remove`. `done` is called once with the transfer's outcome, after
  /// `easy` has left the loop, so it may `add` the handle again.
  void add(CURL* easy, std::function<void(CURLcode)> done);
  /// Ends the transfer of `easy` at once, closing its connection when a
  /// request was under way on it; `done` is dropped without being called,
  /// so the caller keeps alive what it needs beyond that. Nothing happens
  /// for a handle that is not in the loop.
  void remove(CURL* easy);
  /// Calls `job` once `when` has come.
  void at(Clock::time_point when, std::function<void()> job);

 private:
  void run();
  void finish_transfers();
  void run_timers();
  int wait_ms() const;

  CURLM* const multi_;
  std::mutex mutex_;
  std::vector<std::function<void()>> posted_;
  bool stopping_ = false;
  bool stopped_ = false;
  std::thread thread_;

  // The loop thread's own.
  std::unordered_map<CURL*, std::function<void(CURLcode)>> running_;
  std::multimap<Clock::time_point, std::function<void()>> timers_;
  bool ending_ = false;
};

}  // namespace shell
