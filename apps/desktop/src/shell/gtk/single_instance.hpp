// The single-instance guard, the plug-in piece "single-instance". While the
// shell is built it tells a second start from the first:
//
// - The running instance holds an exclusive lock on `<identifier>.lock` and
//   listens on the socket `<identifier>.sock`, both in $XDG_RUNTIME_DIR (or
//   in a private directory /tmp/<identifier>-<uid>). A crashed instance
//   leaves its socket behind but no lock; the next start removes the socket
//   and takes over.
// - A second start gets no lock, sends its argument list and working
//   directory over the socket and, once the running instance has taken
//   them, ends with status 0 before any window exists. If no running
//   instance answers in time, setting up fails and so does the start.
// - The running instance calls the callback on the UI thread once per
//   second start, in the order they arrive, from peers of its own user only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app.hpp"
#include "handoff_server.hpp"
#include "instance_lock.hpp"

namespace shell {

class SingleInstance final : public Plugin {
 public:
  using Callback = std::function<void(App&, std::vector<std::string> args, std::string cwd)>;

  explicit SingleInstance(Callback callback);
  ~SingleInstance() override;

  std::string name() const override { return "single-instance"; }
  bool setup(App& app, std::string& error) override;
  /// Releases the running-instance mark: the socket goes, then the lock.
  void shutdown() override;
  bool handle(const std::string&, Invoke&, const std::vector<const CommandGrant*>&) override { return false; }

 private:
  Callback callback_;
  std::unique_ptr<HandoffServer> server_;
  std::optional<InstanceLock> lock_;
};

}  // namespace shell
