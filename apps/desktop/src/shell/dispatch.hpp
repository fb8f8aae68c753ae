// Routes one page call: the permission gate first, then the plug-in named by
// a "plugin:<group>|<command>" identifier, else the shell command handler.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "gate.hpp"
#include "invoke.hpp"

namespace shell {

using PluginMap = std::map<std::string, Plugin*, std::less<>>;

/// Answers refusals itself; everything else is answered by the plug-in or
/// the handler through the call's responder.
void dispatch(Invoke call, const Gate& gate, const PluginMap& plugins, const CommandHandler& handler);

}  // namespace shell
