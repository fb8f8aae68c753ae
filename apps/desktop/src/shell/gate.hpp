// The permission gate every page call passes before any plug-in or the
// shell command handler sees it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "invoke.hpp"
#include "permissions.hpp"

namespace shell {

struct GateDecision {
  bool allowed = false;
  /// The kept grants (plug-in commands only), in table order.
  std::vector<const CommandGrant*> grants;
  /// The refusal text when not allowed.
  std::string refusal;
};

/// The grants of `identifier` that fit the caller.
std::vector<const CommandGrant*> look_up(const PermissionTable& table, const std::string& identifier,
                                         const std::string& window_label, const std::string& webview_label,
                                         const CallOrigin& origin);

/// True when `url` matches an allow entry of the scope and no deny entry.
bool scope_admits(const PermissionScope& scope, const std::string& url);

class Gate {
 public:
  explicit Gate(const PermissionTable& table) : table_(table) {}
  /// Read under the table's lock, released before the call goes on.
  GateDecision decide(const Invoke& call) const;
  const PermissionTable& table() const { return table_; }

 private:
  const PermissionTable& table_;
  mutable std::mutex mutex_;
};

}  // namespace shell
