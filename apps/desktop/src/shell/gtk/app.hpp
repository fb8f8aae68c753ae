// The web-view shell: application builder, shared state, the window with
// its web view, the program's own scheme and the command bridge.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "context.hpp"
#include "invoke.hpp"
#include "result.hpp"
#include "runtime.hpp"

namespace shell {

class App;

/// What the single-instance guard reports and the event loop tells.
enum class RunEvent { Ready, ExitRequested, Exit };

/// A window of the shell whose whole content is one web view.
class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;
  /// True when the window was made for exactly this one web view.
  virtual bool holds_single_webview() const = 0;
  virtual Status unminimize() = 0;
  virtual Status set_focus() = 0;
};

/// Makes a plug-in piece while the shell is built, when the application
/// description, the runtime and the shared state exist.
using PluginFactory = std::function<std::unique_ptr<Plugin>(App&)>;

class Builder {
 public:
  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;

  Builder& plugin(PluginFactory piece);
  template <class T>
  Builder& manage(std::shared_ptr<T> value) {
    state_[std::type_index(typeid(T))] = std::move(value);
    return *this;
  }
  Builder& invoke_handler(CommandHandler handler);

  /// Builds the application; the plug-in pieces set themselves up here, in
  /// the order they were added.
  Result<std::unique_ptr<App>> build(Context context);

 private:
  std::vector<PluginFactory> plugins_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> state_;
  CommandHandler handler_;
};

class App {
 public:
  ~App();
  const Context& context() const;
  Runtime& runtime();

  template <class T>
  std::shared_ptr<T> state() const {
    auto it = state_.find(std::type_index(typeid(T)));
    return it == state_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

  /// The window holding the web view with this label, or null.
  Window* webview_window(const std::string& label);

  /// Ends the process with this status, the orderly way: the window goes,
  /// the plug-in pieces clean up, the network loop ends every transfer,
  /// the workers and the blocking pool finish what they hold (a print
  /// under way ends by its own bound), and only then does the process
  /// exit. From the UI thread before the event loop runs it does not
  /// return; inside the event loop, or from any other thread, it ends the
  /// loop (the first status asked for counts) and returns at once.
  void exit(int status);

  /// Enters the event loop; opens the configured windows when it is ready.
  /// Once the shell is built, SIGTERM, SIGINT and SIGHUP and the loss of
  /// the X display end the process as `exit(0)` does (without touching a
  /// display that has gone).
  [[noreturn]] void run(std::function<void(App&, RunEvent)> on_event);

  struct Impl;

 private:
  friend class Builder;
  App();
  std::unique_ptr<Impl> impl_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> state_;
};

/// The directory of this application's own data ($XDG_DATA_HOME/<identifier>).
std::string user_data_dir(const std::string& identifier);

/// Arguments the process was started with (set by main before start-up).
void set_process_arguments(int argc, char** argv);
const std::vector<std::string>& process_arguments();

}  // namespace shell
