#include "single_instance.hpp"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "gobject_ptr.hpp"
#include "handoff.hpp"
#include "handoff_client.hpp"
#include "instance_dir.hpp"

namespace shell {

namespace {

using namespace std::chrono_literals;

/// How long a second start keeps trying to reach the running instance
/// (which may be just starting or just ending), and how long it waits for
/// the acknowledgement of a message it has sent.
constexpr auto kReachFor = 5s;
constexpr auto kAnswerWithin = 10s;
constexpr auto kRetryEvery = 50ms;

std::string current_dir() {
  GCharPtr dir(g_get_current_dir());
  return dir.get();
}

}  // namespace

SingleInstance::SingleInstance(Callback callback) : callback_(std::move(callback)) {}

SingleInstance::~SingleInstance() { shutdown(); }

bool SingleInstance::setup(App& app, std::string& error) {
  const std::string& id = app.context().identifier;
  auto dir = instance_directory(g_getenv("XDG_RUNTIME_DIR"), "/tmp", id, ::getuid());
  if (!dir) {
    error = dir.error();
    return false;
  }
  const std::string lock_path = dir.value() + "/" + id + ".lock";
  const std::string socket_path = dir.value() + "/" + id + ".sock";
  auto message = encode_handoff(Handoff{process_arguments(), current_dir()});
  if (!message) {
    error = message.error();
    return false;
  }

  const auto give_up = std::chrono::steady_clock::now() + kReachFor;
  for (;;) {
    auto lock = InstanceLock::try_acquire(lock_path);
    if (!lock) {
      error = lock.error();
      return false;
    }
    if (lock.value()) {
      // The first instance: whatever socket is there was left by one that
      // ended without cleaning up.
      if (::unlink(socket_path.c_str()) != 0 && errno != ENOENT) {
        error = "cannot remove " + socket_path + ": " + std::strerror(errno);
        return false;
      }
      auto server = HandoffServer::listen(socket_path, [this, &app](Handoff handoff) {
        callback_(app, std::move(handoff.args), std::move(handoff.cwd));
      });
      if (!server) {
        error = server.error();
        return false;
      }
      lock_ = std::move(lock.value());
      server_ = std::move(server.value());
      return true;
    }

    auto sent = send_handoff(socket_path, message.value(), kAnswerWithin);
    if (!sent) {
      error = sent.error();
      return false;
    }
    if (sent.value() == HandoffOutcome::Delivered) app.exit(0);
    // Not listening yet, or ending right now: try the lock again shortly.
    if (std::chrono::steady_clock::now() >= give_up) {
      error = "another instance holds " + lock_path + " but cannot be reached at " + socket_path;
      return false;
    }
    std::this_thread::sleep_for(kRetryEvery);
  }
}

void SingleInstance::shutdown() {
  server_.reset();
  lock_.reset();
}

}  // namespace shell
