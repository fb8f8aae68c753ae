// The shell's app module, the plug-in piece "app": of its granted commands
// it offers the two that answer versions.
//
//   version        {} -> "<the program's version>"        e.g. "0.7.7"
//   shell_version  {} -> "<the web-view shell layer's version>"
//
// Its other granted commands are not offered (handle gives false).
#pragma once

#include <string>
#include <vector>

#include "invoke.hpp"

namespace shell {

/// The version of this web-view shell layer (window, scheme, command
/// bridge, gate and plug-in pieces); raise it when the layer changes.
inline constexpr const char* kShellLayerVersion = "1.0.0";

class AppPlugin final : public Plugin {
 public:
  explicit AppPlugin(std::string version, std::string shell_version = kShellLayerVersion);
  std::string name() const override { return "app"; }
  bool handle(const std::string& command, Invoke& call,
              const std::vector<const CommandGrant*>& grants) override;

 private:
  std::string version_;
  std::string shell_version_;
};

}  // namespace shell
