/*
 * Answers the "version" and "shell_version" commands from the strings stored at construction, and
 * returns false for any other name, compared exactly.
 */
#include "app_plugin.hpp"

namespace shell {

AppPlugin::AppPlugin(std::string version, std::string shell_version)
    : version_(std::move(version)), shell_version_(std::move(shell_version)) {}

bool AppPlugin::handle(const std::string& command, Invoke& call, const std::vector<const CommandGrant*>&) {
  if (command == "version") {
    call.responder->resolve(version_);
  } else if (command == "shell_version") {
    call.responder->resolve(shell_version_);
  } else {
    return false;
  }
  return true;
}

}  // namespace shell
