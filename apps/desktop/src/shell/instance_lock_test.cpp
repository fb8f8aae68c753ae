/*
 * Tests the instance lock in a temporary directory: one holder at a time, a spawned child not
 * inheriting the lock, and refusal of a link at the lock path.
 */
#include "instance_lock.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

extern char** environ;

namespace shell {
namespace {

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/instance-lock-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    path_ = dir_ + "/id.lock";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_, path_;
};

TEST_F(InstanceLockTest, OneHolderAtATimeAndFreeAgainOnceReleased) {
  auto first = InstanceLock::try_acquire(path_);
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(first.value().has_value());

  auto second = InstanceLock::try_acquire(path_);
  ASSERT_TRUE(second.ok()) << second.error();
  // The second `open` makes its own open file description, and `flock` locks belong to those, so
  // this attempt conflicts even within one process.
  EXPECT_FALSE(second.value().has_value());

  first.value().reset();
  auto third = InstanceLock::try_acquire(path_);
  ASSERT_TRUE(third.ok()) << third.error();
  EXPECT_TRUE(third.value().has_value());
}

TEST_F(InstanceLockTest, AProgramStartedByTheHolderDoesNotKeepTheLockAlive) {
  auto lock = InstanceLock::try_acquire(path_);
  ASSERT_TRUE(lock.ok() && lock.value().has_value());
  // A plain spawn: the child gets every descriptor not marked close-on-exec.
  pid_t child = 0;
  char sleep_cmd[] = "sleep", seconds[] = "30";
  char* argv[] = {sleep_cmd, seconds, nullptr};
  ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);

  // Had the child inherited the descriptor, the lock would outlive this reset and the next attempt
  // would find it held.
  lock.value().reset();
  auto again = InstanceLock::try_acquire(path_);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_TRUE(again.value().has_value());
}

TEST_F(InstanceLockTest, ALinkInPlaceOfTheFileIsRefused) {
  std::filesystem::create_symlink(dir_ + "/elsewhere", path_);
  EXPECT_FALSE(InstanceLock::try_acquire(path_).ok());
  // `O_NOFOLLOW` makes `open` fail on the dangling link instead of creating the file it points to.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/elsewhere"));
}

}  // namespace
}  // namespace shell
