/*
 * Decides whether a page call may run, using a permission table. A matching refusal entry for the
 * identifier vetoes every grant. Otherwise the grants kept are those whose origin and window or
 * webview labels fit the caller. Plug-in commands need at least one such grant. The program's own
 * commands are also allowed for local callers while the table lists none of them. scope_admits
 * applies the same deny-before-allow order to URL scopes.
 */
#include "gate.hpp"

#include <string_view>

namespace shell {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

bool any_matches(const std::vector<Pattern>& patterns, const std::string& s) {
  for (const auto& p : patterns)
    if (p.matches(s)) return true;
  return false;
}

bool fits(const CommandGrant& grant, const std::string& window_label, const std::string& webview_label,
          const CallOrigin& origin) {
  // A local grant fits only local callers. A remote grant needs a remote caller whose URL its
  // pattern matches, so a remote grant without a pattern fits no caller.
  if (grant.origin.local) {
    if (!origin.local) return false;
  } else {
    if (origin.local || !grant.origin.remote_pattern || !grant.origin.remote_pattern->matches(origin.url))
      return false;
  }
  // Either label list may admit the caller; both are checked.
  return any_matches(grant.webview_labels, webview_label) || any_matches(grant.window_labels, window_label);
}

bool entry_matches(const ScopeEntry& entry, const std::string& url) {
  return entry.url && entry.url->matches(url);
}

}  // namespace

std::vector<const CommandGrant*> look_up(const PermissionTable& table, const std::string& identifier,
                                         const std::string& window_label, const std::string& webview_label,
                                         const CallOrigin& origin) {
  std::vector<const CommandGrant*> kept;
  auto refused = table.refused.find(identifier);
  // One refusal entry that fits is enough to return no grants, whatever the granted list holds.
  if (refused != table.refused.end()) {
    for (const auto& grant : refused->second)
      if (fits(grant, window_label, webview_label, origin)) return kept;
  }
  auto granted = table.granted.find(identifier);
  if (granted == table.granted.end()) return kept;
  for (const auto& grant : granted->second)
    if (fits(grant, window_label, webview_label, origin)) kept.push_back(&grant);
  return kept;
}

bool scope_admits(const PermissionScope& scope, const std::string& url) {
  // Deny entries are checked first and win over allow entries. A URL matching neither list, or any
  // entry without a URL pattern, is not admitted.
  for (const auto& entry : scope.deny)
    if (entry_matches(entry, url)) return false;
  for (const auto& entry : scope.allow)
    if (entry_matches(entry, url)) return true;
  return false;
}

GateDecision Gate::decide(const Invoke& call) const {
  GateDecision decision;
  bool own_commands_listed;
  {
    // The lock covers only reading the table; the decision below works on the copied grant
    // pointers and flag.
    std::lock_guard lock(mutex_);
    decision.grants = look_up(table_, call.command, call.window_label, call.webview_label, call.origin);
    own_commands_listed = table_.own_commands_listed;
  }
  const bool plugin_command = std::string_view(call.command).starts_with(kPluginPrefix);
  if (plugin_command) {
    decision.allowed = !decision.grants.empty();
  } else {
    // The program's own shell commands: its local pages call them without a
    // grant unless the program lists permissions for them.
    decision.allowed = !decision.grants.empty() || (call.origin.local && !own_commands_listed);
  }
  if (!decision.allowed) {
    // A refused call carries no grants, so nothing downstream can act on a partial match.
    decision.grants.clear();
    decision.refusal = "Command " + call.command + " not allowed by ACL";
  }
  return decision;
}

}  // namespace shell
