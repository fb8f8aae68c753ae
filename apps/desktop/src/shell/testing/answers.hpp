// Calling a plug-in command in tests and waiting, bounded, for its answer.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "invoke.hpp"

namespace testing_calls {

struct Answer {
  bool ok = false;
  nlohmann::json value;  // the answer, or the rejection text
  bool timed_out = false;
};

/// A pending answer of one call.
class Pending {
 public:
  Pending() : future_(promise_->get_future()) {}
  shell::ResponderPtr responder() {
    auto promise = promise_;
    return std::make_shared<shell::FunctionResponder>([promise](bool ok, nlohmann::json value) {
      promise->set_value(Answer{ok, std::move(value)});
    });
  }
  Answer get(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    if (future_.wait_for(limit) != std::future_status::ready) return Answer{false, nullptr, true};
    return future_.get();
  }
  bool ready() { return future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

 private:
  std::shared_ptr<std::promise<Answer>> promise_ = std::make_shared<std::promise<Answer>>();
  std::future<Answer> future_;
};

/// Starts `command` of `plugin` with `args` from the local page of window
/// "main", the document numbered `page`.
inline Pending start(shell::Plugin& plugin, const std::string& command, nlohmann::json args,
                     const std::vector<const shell::CommandGrant*>& grants, bool* offered = nullptr,
                     std::uint64_t page = 1) {
  Pending pending;
  shell::Invoke call;
  call.command = "plugin:" + plugin.name() + "|" + command;
  call.args = std::move(args);
  call.responder = pending.responder();
  call.window_label = "main";
  call.origin = {true, "lintara://localhost/index.html"};
  call.page = page;
  const bool handled = plugin.handle(command, call, grants);
  if (offered) *offered = handled;
  return pending;
}

inline Answer call(shell::Plugin& plugin, const std::string& command, nlohmann::json args,
                   const std::vector<const shell::CommandGrant*>& grants = {}) {
  return start(plugin, command, std::move(args), grants).get();
}

}  // namespace testing_calls
