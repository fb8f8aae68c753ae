/*
 * Passes a page call to the gate first; a refused call is rejected with the gate's own message.
 * Allowed identifiers starting with "plugin:" are split at the first "|" after that prefix into a
 * group, which selects the plug-in, and a command, which that plug-in handles. Any other
 * identifier goes to the shell command handler.
 */
#include "dispatch.hpp"

#include <string_view>

namespace shell {

namespace {
constexpr std::string_view kPluginPrefix = "plugin:";
}

void dispatch(Invoke call, const Gate& gate, const PluginMap& plugins, const CommandHandler& handler) {
  GateDecision decision = gate.decide(call);
  if (!decision.allowed) {
    call.responder->reject(decision.refusal);
    return;
  }
  const std::string& id = call.command;
  if (id.starts_with(kPluginPrefix)) {
    const auto bar = id.find('|', kPluginPrefix.size());
    Plugin* plugin = nullptr;
    if (bar != std::string::npos) {
      auto it = plugins.find(std::string_view(id).substr(kPluginPrefix.size(), bar - kPluginPrefix.size()));
      if (it != plugins.end()) plugin = it->second;
    }
    const std::string command = bar == std::string::npos ? std::string() : id.substr(bar + 1);
    // A separate reference to the responder keeps the rejection below independent of anything
    // handle does to call.
    auto responder = call.responder;
    if (plugin == nullptr || !plugin->handle(command, call, decision.grants)) {
      responder->reject("Command " + id + " is not available in this shell");
    }
    return;
  }
  auto responder = call.responder;
  // An empty handler, or one that returns false, leaves the call to this "not found" reply.
  if (!handler || !handler(call)) {
    responder->reject("Command " + id + " not found");
  }
}

}  // namespace shell
