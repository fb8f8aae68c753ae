// One page call through the command bridge and the handle that answers it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "permissions.hpp"

namespace shell {

class App;

/// Answers a call exactly once, from any thread; later answers are dropped.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(nlohmann::ordered_json value) = 0;
  virtual void reject(std::string message) = 0;
  /// Answers with a value already written as JSON text (well-formed, of
  /// ASCII only), for large answers that need not be built as a value.
  virtual void resolve_json(std::string text) { resolve(nlohmann::ordered_json::parse(text)); }
};
using ResponderPtr = std::shared_ptr<Responder>;

/// The JSON text of an answer. Never throws: bytes that are not well-formed
/// UTF-8 become U+FFFD.
std::string answer_text(const nlohmann::ordered_json& value);

/// `message` as well-formed UTF-8 (ill-formed bytes become U+FFFD).
std::string answer_message(const std::string& message);

/// A responder that answers with text: the JSON text of a value, or the
/// message of a failure, both well-formed UTF-8, delivered exactly once.
class TextResponder : public Responder {
 public:
  void resolve(nlohmann::ordered_json value) override;
  void reject(std::string message) override;
  void resolve_json(std::string text) override;

 protected:
  /// Called at most once, with the answer's text.
  virtual void deliver(bool ok, std::string text) = 0;

 private:
  std::atomic<bool> answered_{false};
};

/// A responder that hands the answer to a function (tests, internal calls).
class FunctionResponder final : public Responder {
 public:
  using Done = std::function<void(bool ok, nlohmann::ordered_json value)>;
  explicit FunctionResponder(Done done) : done_(std::move(done)) {}
  void resolve(nlohmann::ordered_json value) override { finish(true, std::move(value)); }
  void reject(std::string message) override { finish(false, std::move(message)); }

 private:
  void finish(bool ok, nlohmann::ordered_json value);
  Done done_;
  std::once_flag once_;
};

struct Invoke {
  std::string command;  // identifier exactly as the page sent it
  nlohmann::json args;  // always an object
  ResponderPtr responder;
  std::string window_label;
  std::string webview_label;
  CallOrigin origin;
  /// The document that made the call: the shell numbers every document its
  /// web view shows, from 1; 0 for a call of no page.
  std::uint64_t page = 0;
  App* app = nullptr;
};

/// A plug-in piece: set up while the shell is built, in the order added;
/// receives the granted commands of its group ("plugin:<name>|<command>").
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string name() const = 0;
  virtual bool setup(App& app, std::string& error) {
    (void)app;
    (void)error;
    return true;
  }
  /// Scripts injected into every page at document start.
  virtual std::vector<std::string> page_scripts() const { return {}; }
  /// Orderly clean-up before the process ends, on the UI thread, before
  /// the runtime's threads stop.
  virtual void shutdown() {}
  /// The document `page` is gone (another took its place, its web process
  /// ended, or its window closed): what it started is no longer wanted.
  /// On the UI thread.
  virtual void page_ended(std::uint64_t page) { (void)page; }
  /// The web view's user agent (its pages' `navigator.userAgent`), told
  /// once the display is open, before any page loads. On the UI thread.
  virtual void user_agent_known(const std::string& agent) { (void)agent; }
  /// `command` is the part after "|"; returns false when it offers no such command.
  virtual bool handle(const std::string& command, Invoke& call,
                      const std::vector<const CommandGrant*>& grants) = 0;
};

using CommandHandler = std::function<bool(Invoke&)>;

}  // namespace shell
