// What the running instance does when the program is started again.
#pragma once

#include <string>
#include <vector>

#include "app.hpp"

namespace kasir {

/// Brings the window "main" back into view: restored from the taskbar, then
/// in front with the keyboard focus. The argument list and working directory
/// of the second start are not used.
void fokuskan_jendela_utama(shell::App& app, std::vector<std::string> args, std::string cwd);

}  // namespace kasir
