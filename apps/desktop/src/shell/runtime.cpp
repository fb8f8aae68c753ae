#include "runtime.hpp"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "http/curl_loop.hpp"

namespace shell {

ThreadPool::ThreadPool(std::string name, std::size_t max_threads)
    : name_(std::move(name)), max_threads_(std::max<std::size_t>(1, max_threads)) {}

ThreadPool::~ThreadPool() { stop(); }

void ThreadPool::stop() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    threads = std::move(threads_);
  }
  ready_.notify_all();
  for (auto& t : threads) t.join();
}

void ThreadPool::post(std::function<void()> job) {
  std::function<void()> dropped;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      dropped = std::move(job);
      return;
    }
    queue_.push_back(std::move(job));
    if (idle_ < queue_.size() && threads_.size() < max_threads_) {
      threads_.emplace_back([this] { work(); });
      pthread_setname_np(threads_.back().native_handle(), name_.substr(0, 15).c_str());
    }
  }
  ready_.notify_one();
}

void ThreadPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) return;  // stopping, nothing left
    {
      auto job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      try {
        job();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: task ended with an error: %s\n", name_.c_str(), e.what());
      } catch (...) {
        std::fprintf(stderr, "%s: task ended with an unknown error\n", name_.c_str());
      }
      // The job and what it holds (a print's arguments can take a while to
      // free) are let go here, before the lock is taken again.
    }
    lock.lock();
  }
}

Runtime::Runtime() : Runtime(std::max(2u, std::thread::hardware_concurrency())) {}

Runtime::Runtime(std::size_t workers)
    : workers_("async-worker", workers),
      blocking_("async-blocking", kMaxBlockingThreads),
      network_(std::make_unique<CurlLoop>()) {}

Runtime::~Runtime() { stop(); }

void Runtime::stop() {
  // Each may still hand work to those that stop after it: a transfer's end
  // to a worker, a worker's task to the blocking pool.
  network_->stop();
  workers_.stop();
  blocking_.stop();
}

void Runtime::spawn(std::function<void()> task) { workers_.post(std::move(task)); }

void Runtime::spawn_blocking(std::function<void()> job) { blocking_.post(std::move(job)); }

CurlLoop& Runtime::network() { return *network_; }

}  // namespace shell
