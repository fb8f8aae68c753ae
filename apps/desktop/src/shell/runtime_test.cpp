#include "runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "http/curl_loop.hpp"

namespace shell {
namespace {

using namespace std::chrono_literals;

/// Waits, while it is being freed, until another job has run.
struct SlowToFree {
  std::promise<void> freeing;
  std::shared_future<void> other_ran;
  std::promise<bool> other_ran_meanwhile;
  ~SlowToFree() {
    freeing.set_value();
    other_ran_meanwhile.set_value(other_ran.wait_for(5s) == std::future_status::ready);
  }
};

TEST(ThreadPoolTest, AFinishedJobIsFreedWithoutHoldingUpTheNextOnes) {
  ThreadPool pool("test", 2);
  std::promise<void> ran;
  auto slow = std::make_shared<SlowToFree>();
  slow->other_ran = ran.get_future().share();
  auto freeing = slow->freeing.get_future();
  auto verdict = slow->other_ran_meanwhile.get_future();
  // The job ends only once it holds the last reference.
  std::promise<void> released;
  pool.post([slow, released = released.get_future().share()] { released.wait(); });
  slow.reset();
  released.set_value();
  ASSERT_EQ(freeing.wait_for(5s), std::future_status::ready);
  pool.post([&ran] { ran.set_value(); });
  EXPECT_TRUE(verdict.get());
}

// A stop lets what was asked for before it run to its end, along the way
// it takes: the network loop's job hands a task to a worker, the task
// hands blocking work on (as a print does), and that work, still running
// when the stop began, ends by itself. No thread of the runtime's runs
// once the stop has returned.
TEST(RuntimeTest, StopCarriesOutWhatWasAskedForBeforeIt) {
  Runtime runtime(2);
  std::atomic<bool> blocking_done{false};
  std::atomic<bool> later_ran{false};
  std::promise<void> blocking_started;
  runtime.spawn_blocking([&] {
    blocking_started.set_value();
    std::this_thread::sleep_for(300ms);
    blocking_done = true;
  });
  blocking_started.get_future().wait();
  std::atomic<bool> handed_on_done{false};
  runtime.network().post(
      [&] { runtime.spawn([&] { runtime.spawn_blocking([&] { handed_on_done = true; }); }); });
  runtime.stop();
  EXPECT_TRUE(blocking_done);
  EXPECT_TRUE(handed_on_done);
  runtime.spawn([&] { later_ran = true; });
  runtime.spawn_blocking([&] { later_ran = true; });
  runtime.network().post([&] { later_ran = true; });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(later_ran);
}

}  // namespace
}  // namespace shell
