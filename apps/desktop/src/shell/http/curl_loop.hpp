// The one thread that carries every network transfer of the program on
// libcurl's multi interface: no transfer holds a thread of its own, however
// long its server takes to answer. As in the web view's own network layer,
// at most six transfers to one host are under way at once, and all
// transfers share at most 256 connections; a transfer beyond that waits, in
// the order the transfers came. A transfer that is held (paused until its
// reader takes what it brought) keeps its connection but no longer counts
// against its host's six, so answers left unread never hold up the next
// request to their server.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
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

  /// Starts the transfer of `easy` to `url` (the address set on the handle,
  /// which names its host), which the caller owns and keeps until `done`
  /// has been called or it has taken the transfer back with `remove`.
  /// `done` is called once with the transfer's outcome, after `easy` has
  /// left the loop, so it may `add` the handle again; never inside `add`.
  void add(CURL* easy, const std::string& url, std::function<void(CURLcode)> done);
  /// Ends the transfer of `easy` at once; `done` is dropped without being
  /// called, so the caller keeps alive what it needs beyond that. When a
  /// request was under way on it, its connection is closed, except over
  /// HTTP/2, where only its stream is cancelled (its server learns of that
  /// late, see `take`). Nothing happens for a handle that is not in the
  /// loop.
  void remove(CURL* easy);
  /// Marks the transfer of `easy` as held (it has paused itself until its
  /// reader takes more) or no longer held; a held transfer leaves its
  /// place among its host's six to the next one waiting. Safe inside the
  /// transfer's own callbacks; like `add`, it lets transfers in once the
  /// loop is back between libcurl's calls.
  void hold(CURL* easy, bool held);
  /// Ends the transfer of `easy` once the loop is back between libcurl's
  /// calls, when its answer's head is all its caller needs (a redirect
  /// that is followed). One whose answer libcurl has received whole by
  /// then ends as usual, keeping its connection for the next request;
  /// any other leaves with the rest of its body unread, as with `remove`.
  /// Either way `done` then sees CURLE_OK. Safe inside the transfer's own
  /// callbacks.
  void end_after_head(CURL* easy);
  /// Calls `job` once `when` has come.
  void at(Clock::time_point when, std::function<void()> job);

 private:
  struct Entry {
    std::function<void(CURLcode)> done;
    std::string host;
    bool admitted = false;  // in libcurl's multi handle
    bool held = false;
    bool head_enough = false;  // `end_after_head` was asked for
  };
  struct Host {
    int active = 0;  // admitted and not held
    std::deque<CURL*> waiting;
  };

  void run();
  void finish_transfers();
  /// Ends the transfers that `end_after_head` marked and libcurl has not.
  void end_marked_transfers();
  void run_timers();
  int wait_ms() const;
  /// Takes `easy` out of the loop's books (and libcurl's multi handle) and
  /// gives its `done`. An HTTP/2 stream still open then is cancelled, but
  /// libcurl (7.88) leaves its reset in the connection's send buffer until
  /// it next reads or writes that connection for a transfer: as soon as
  /// the server sends anything there while another transfer that is not
  /// held runs on it, otherwise with the next request on it; a connection
  /// closed before that ends the stream with it. Nothing in libcurl's API
  /// writes the buffer sooner: `curl_easy_upkeep` reaches only the
  /// connections of `curl_easy_perform`, and the PING it sends over HTTP/2
  /// waits in the same buffer.
  std::function<void(CURLcode)> take(CURL* easy);
  /// Tells `easy` that it could not start, from a job of its own.
  void refuse(CURL* easy, CURLcode why);
  /// Lets in the transfers that wait for a place among their host's six.
  void admit_waiting();

  CURLM* const multi_;
  std::mutex mutex_;
  std::vector<std::function<void()>> posted_;
  bool stopping_ = false;
  bool stopped_ = false;
  std::thread thread_;

  // The loop thread's own.
  std::unordered_map<CURL*, Entry> running_;
  std::unordered_map<std::string, Host> hosts_;
  bool admissions_due_ = false;
  std::vector<CURL*> marked_;  // by `end_after_head`
  // Handles that could not start, told so from a job of their own; the
  // number tells a refusal from a later one of a reused handle.
  std::unordered_map<CURL*, std::pair<std::uint64_t, std::function<void(CURLcode)>>> refused_;
  std::uint64_t refusals_ = 0;
  std::multimap<Clock::time_point, std::function<void()>> timers_;
  bool ending_ = false;
};

}  // namespace shell
