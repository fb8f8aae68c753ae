/*
 * Tests `instance_directory` against a fresh temporary root, removed after each test, that holds a
 * private "run" directory and an empty "tmp" fallback base. The cases cover taking the runtime
 * directory, each reason to fall back, making an opened-up fallback private again, and refusing
 * fallbacks placed by anyone else.
 */
#include "instance_dir.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace shell {
namespace {

namespace fs = std::filesystem;
const std::string kId = "id.pos-nuvaro.kasir";

class InstanceDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/instance-dir-XXXXXX";
    root_ = ::mkdtemp(pattern);
    runtime_ = root_ + "/run";
    // The mode is set afterwards because `create_directory` leaves it to the umask, and the
    // runtime directory is only taken with no group or other bits.
    fs::create_directory(runtime_);
    ::chmod(runtime_.c_str(), 0700);
    fallback_ = root_ + "/tmp";
    fs::create_directory(fallback_);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string own_fallback() const { return fallback_ + "/" + kId + "-" + std::to_string(::getuid()); }
  mode_t mode(const std::string& path) const {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    // Masking to 07777 drops the file-type bits so the result compares directly with 0700.
    return st.st_mode & 07777;
  }

  std::string root_, runtime_, fallback_;
};

TEST_F(InstanceDirTest, TakesAPrivateRuntimeDirectory) {
  auto dir = instance_directory(runtime_.c_str(), fallback_, kId, ::getuid());
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_EQ(dir.value(), runtime_);
  EXPECT_FALSE(fs::exists(own_fallback()));
}

TEST_F(InstanceDirTest, FallsBackToAPrivateDirectoryOfItsOwn) {
  const std::string open_dir = root_ + "/open";
  fs::create_directory(open_dir);
  ::chmod(open_dir.c_str(), 0755);
  // `root_` alone is 24 bytes, so this path is 125 bytes, over the 107-byte limit before the
  // socket name is even added.
  const std::string too_long = root_ + "/" + std::string(100, 'x');
  fs::create_directory(too_long);
  ::chmod(too_long.c_str(), 0700);
  const struct {
    const char* what;
    const char* runtime;
    uid_t uid;
  } cases[] = {
      {"unset", nullptr, ::getuid()},
      {"empty", "", ::getuid()},
      {"relative", "run", ::getuid()},
      {"missing", "/nonexistent/run", ::getuid()},
      {"others may enter it", open_dir.c_str(), ::getuid()},
      {"no room for the socket name", too_long.c_str(), ::getuid()},
  };
  for (const auto& c : cases) {
    // Each case starts with no fallback, so the mode check sees a directory that this call
    // created.
    fs::remove_all(own_fallback());
    auto dir = instance_directory(c.runtime, fallback_, kId, c.uid);
    ASSERT_TRUE(dir.ok()) << c.what << ": " << dir.error();
    EXPECT_EQ(dir.value(), own_fallback()) << c.what;
    EXPECT_EQ(mode(own_fallback()), 0700u) << c.what;
  }
}

TEST_F(InstanceDirTest, RuntimeDirectoryOfAnotherUserIsNotTaken) {
  // (The fallback, made by this process, is not theirs either.)
  auto dir = instance_directory(runtime_.c_str(), fallback_, kId, ::getuid() + 1);
  // Either outcome passes: the test only needs the runtime directory not to be returned.
  EXPECT_TRUE(!dir.ok() || dir.value() != runtime_);
}

TEST_F(InstanceDirTest, AnOpenedUpFallbackOfItsOwnIsMadePrivateAgain) {
  fs::create_directory(own_fallback());
  ::chmod(own_fallback().c_str(), 0777);
  auto dir = instance_directory(nullptr, fallback_, kId, ::getuid());
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_EQ(mode(own_fallback()), 0700u);
}

TEST_F(InstanceDirTest, RefusesAFallbackPlacedByAnyoneElse) {
  const std::string target = root_ + "/elsewhere";
  fs::create_directory(target);
  ::chmod(target.c_str(), 0700);
  const struct {
    const char* what;
    void (*make)(const std::string& path, const std::string& target);
    uid_t uid;
  } cases[] = {
      {"a link to a directory",
       [](const std::string& p, const std::string& t) { fs::create_directory_symlink(t, p); }, ::getuid()},
      {"a file", [](const std::string& p, const std::string&) { ::close(::creat(p.c_str(), 0600)); },
       ::getuid()},
      {"a directory of another user",
       [](const std::string& p, const std::string&) { fs::create_directory(p); }, ::getuid() + 1},
  };
  for (const auto& c : cases) {
    // The name uses the case's uid, so the "another user" case leaves a directory owned by this
    // process under the name meant for uid+1, which the owner check rejects.
    const std::string path = fallback_ + "/" + kId + "-" + std::to_string(c.uid);
    fs::remove_all(path);
    c.make(path, target);
    auto dir = instance_directory(nullptr, fallback_, kId, c.uid);
    EXPECT_FALSE(dir.ok()) << c.what;
    fs::remove_all(path);
  }
}

}  // namespace
}  // namespace shell
