// The asynchronous task runtime: a fixed set of worker threads for tasks, a
// separate pool for blocking work (spooler calls, files) that grows by one
// thread whenever work arrives and no thread is idle, up to a bound, and the
// network loop, one thread that carries every network transfer. Tasks must
// not block: what blocks goes to `spawn_blocking`, what waits on the
// network to `network()`. Tasks are fire-and-forget: nobody awaits or
// cancels them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace shell {

class CurlLoop;

class ThreadPool {
 public:
  /// `max_threads` threads at most; they start on demand and stay.
  ThreadPool(std::string name, std::size_t max_threads);
  /// Same as `stop`.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  /// Runs `job` on a thread of the pool; once the pool has stopped, the
  /// job is dropped without running.
  void post(std::function<void()> job);
  /// Runs the jobs already posted to their end and the threads with them.
  void stop();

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
  /// At most this many threads do blocking work at once; more jobs wait
  /// for one of them.
  static constexpr std::size_t kMaxBlockingThreads = 32;

  /// One worker per core, at least two.
  Runtime();
  /// `workers` worker threads (at least one).
  explicit Runtime(std::size_t workers);
  /// Same as `stop`.
  ~Runtime();

  /// Stops the network loop (every transfer still under way ends), then
  /// the workers, then the pool for blocking work, each once it has run
  /// what it was handed; work handed to one of them once it has stopped is
  /// dropped. A task can still hand blocking work on while the workers
  /// finish, so a print that was asked for before the stop is carried out.
  /// When it returns, no thread of the runtime's runs.
  void stop();

  /// Starts a task on a worker thread.
  void spawn(std::function<void()> task);
  /// Runs `job` on the pool for blocking work.
  void spawn_blocking(std::function<void()> job);
  /// The thread that carries network transfers.
  CurlLoop& network();

 private:
  ThreadPool workers_;
  ThreadPool blocking_;
  std::unique_ptr<CurlLoop> network_;
};

}  // namespace shell
