/*
 * Exercises the server against the real client and against raw sockets, on the default main
 * context of the test thread. Each test gets a fresh temporary directory for the socket. The
 * client blocks while it waits for the acknowledgement, so `send` runs it on another thread while
 * `spin_until` pumps the loop here. Without that pumping the server would never accept or answer.
 * Received messages collect in `received_` in the order the server hands them over.
 */
#include "handoff_server.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "handoff_client.hpp"
#include "unique_fd.hpp"

namespace shell {
namespace {

using namespace std::chrono_literals;

class HandoffServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // `mkdtemp` replaces the trailing Xs in place and creates the directory with owner-only
    // access.
    char pattern[] = "/tmp/handoff-server-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    path_ = dir_ + "/id.sock";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A failed listen is reported as a test failure and yields null, which the tests then stop on
  // with ASSERT_TRUE.
  std::unique_ptr<HandoffServer> listen() {
    auto server = HandoffServer::listen(path_, [this](Handoff h) { received_.push_back(std::move(h)); });
    EXPECT_TRUE(server.ok()) << (server.ok() ? "" : server.error());
    return server.ok() ? std::move(server.value()) : nullptr;
  }

  /// Runs the main loop until `done` holds, at most five seconds.
  template <class F>
  bool spin_until(F done) {
    // The deadline bounds a test that would otherwise hang if the server never finishes.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      // Non-blocking iteration, so the deadline is checked even when no source is ready.
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  /// Sends from another thread while this one runs the loop.
  HandoffOutcome send(const Handoff& handoff) {
    auto sent = std::async(std::launch::async,
                           [&] { return send_handoff(path_, encode_handoff(handoff).value(), 3000ms); });
    EXPECT_TRUE(spin_until([&] { return sent.wait_for(0s) == std::future_status::ready; }));
    auto result = sent.get();
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error());
    // A failed send maps to `Dropped`, so a test expecting `Delivered` fails on its own
    // expectation too.
    return result.ok() ? result.value() : HandoffOutcome::Dropped;
  }

  // Bypasses the client so a test controls exactly which bytes are sent and when.
  UniqueFd connect_raw() {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", path_.c_str());
    EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    return fd;
  }

  std::string dir_, path_;
  std::vector<Handoff> received_;
};

TEST_F(HandoffServerTest, HandsOverTheMessageAndAcknowledgesIt) {
  auto server = listen();
  ASSERT_TRUE(server);
  // The last argument is not valid UTF-8, showing that texts travel as raw bytes.
  const Handoff handoff{{"/usr/bin/lintara-windows", "--apa", "\xff"}, "/home/kasir"};
  EXPECT_EQ(send(handoff), HandoffOutcome::Delivered);
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0], handoff);
}

// Both connections are queued before any data is sent, so the first one accepted stays `current_`
// while the second already holds a complete message.
TEST_F(HandoffServerTest, TakesConnectionsOneAfterTheOtherInArrivalOrder) {
  auto server = listen();
  ASSERT_TRUE(server);
  UniqueFd first = connect_raw();
  UniqueFd second = connect_raw();
  // The later one is complete before the earlier one has sent anything.
  const std::string a = encode_handoff({{"a"}, "/1"}).value();
  const std::string b = encode_handoff({{"b"}, "/2"}).value();
  ASSERT_EQ(::write(second.get(), b.data(), b.size()), static_cast<ssize_t>(b.size()));
  // Twenty loop turns give the server time to act; it must still be waiting on `first`.
  for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_TRUE(received_.empty());
  ASSERT_EQ(::write(first.get(), a.data(), a.size()), static_cast<ssize_t>(a.size()));
  ASSERT_TRUE(spin_until([&] { return received_.size() == 2; }));
  EXPECT_EQ(received_[0].args, std::vector<std::string>{"a"});
  EXPECT_EQ(received_[1].args, std::vector<std::string>{"b"});
  // Each connection receives its own acknowledgement byte.
  for (int fd : {first.get(), second.get()}) {
    char ack = 0;
    EXPECT_EQ(::read(fd, &ack, 1), 1);
    EXPECT_EQ(ack, kHandoffAck);
  }
}

TEST_F(HandoffServerTest, BrokenConnectionsAreDroppedWithoutHoldingUpTheNext) {
  auto server = listen();
  ASSERT_TRUE(server);
  const std::string broken[] = {
      std::string("\0\0", 2),                           // closed inside the header
      std::string("\0\0\0\x08\0\0\0\x01\0\0\0\0", 12),  // one argument announced, none given
      std::string("\xff\xff\xff\xff", 4),               // larger than any message may be
  };
  for (const std::string& bytes : broken) {
    UniqueFd fd = connect_raw();
    ASSERT_EQ(::write(fd.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::shutdown(fd.get(), SHUT_WR);
    char ack = 0;
    // The read blocks until the server closes, so it runs on another thread while this one spins
    // the loop.
    std::future<ssize_t> answer = std::async(std::launch::async, [&] { return ::read(fd.get(), &ack, 1); });
    ASSERT_TRUE(spin_until([&] { return answer.wait_for(0s) == std::future_status::ready; }));
    EXPECT_LE(answer.get(), 0);  // closed, no acknowledgement
  }
  // A good message after the broken ones proves the queue kept moving.
  EXPECT_EQ(send({{"x"}, "/"}), HandoffOutcome::Delivered);
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].args, std::vector<std::string>{"x"});
}

TEST_F(HandoffServerTest, StoppingRemovesTheSocketSoNobodyIsReachedAnyMore) {
  auto server = listen();
  ASSERT_TRUE(server);
  EXPECT_TRUE(std::filesystem::is_socket(path_));
  // The destructor unlinks the path, so the client's connect finds no file and reports it as
  // unreachable, not as an error.
  server.reset();
  EXPECT_FALSE(std::filesystem::exists(path_));
  auto sent = send_handoff(path_, encode_handoff({{}, "/"}).value(), 1000ms);
  ASSERT_TRUE(sent.ok());
  EXPECT_EQ(sent.value(), HandoffOutcome::Unreachable);
}

TEST_F(HandoffServerTest, ALeftOverSocketIsNotListenedOnOverTheTop) {
  auto server = listen();
  ASSERT_TRUE(server);
  // The second bind fails because the path already exists.
  EXPECT_FALSE(HandoffServer::listen(path_, [](Handoff) {}).ok());
}

// This listener accepts into its backlog but never reads. The small message fits the socket
// buffer, so only the wait for the acknowledgement runs into the 300 ms deadline, and the call
// fails well within the 3 s bound.
TEST_F(HandoffServerTest, AListenerThatNeverAnswersTimesTheSecondStartOut) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", path_.c_str());
  ASSERT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ASSERT_EQ(::listen(fd.get(), 4), 0);
  const auto start = std::chrono::steady_clock::now();
  auto sent = send_handoff(path_, encode_handoff({{}, "/"}).value(), 300ms);
  EXPECT_FALSE(sent.ok());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

}  // namespace
}  // namespace shell
