// The plug-in pieces of the shell, in the order they are added.
#pragma once

#include <vector>

#include "app.hpp"

namespace kasir {

std::vector<shell::PluginFactory> plugin_aplikasi();

}  // namespace kasir
