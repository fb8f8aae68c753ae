// The asynchronous task runtime: a fixed set of worker threads for tasks,
// and a separate pool for blocking work (spooler calls, network requests)
// that grows by one thread whenever work arrives and no thread is idle, so
// no job ever waits for another job's blocking call. Tasks must not block:
// what blocks goes to `spawn_blocking`. Tasks are fire-and-forget: nobody
// awaits or cancels them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace shell {

class ThreadPool {
 public:
  /// `max_threads` threads at most; they start on demand and stay.
  ThreadPool(std::string name, std::size_t max_threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void post(std::function<void()> job);

 private:
  void work();

  std::string name_;
  std::size_t max_threads_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

class Runtime {
 public:
  /// One worker per core, at least two.
  Runtime();
  /// `workers` worker threads (at least one).
  explicit Runtime(std::size_t workers);

  /// Starts a task on a worker thread.
  void spawn(std::function<void()> task);
  /// Runs `job` on the pool for blocking work.
  void spawn_blocking(std::function<void()> job);

 private:
  ThreadPool workers_;
  ThreadPool blocking_;
};

}  // namespace shell
