#include "runtime.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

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

}  // namespace
}  // namespace shell
