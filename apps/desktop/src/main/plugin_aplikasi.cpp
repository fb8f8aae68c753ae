#include "plugin_aplikasi.hpp"

#include "http_bridge.hpp"
#include "opener.hpp"

namespace kasir {

std::vector<shell::PluginFactory> plugin_aplikasi() {
  return {
      // The HTTP bridge for page scripts; its cookie jar lives in the
      // application's data directory.
      [](shell::App& app) -> std::unique_ptr<shell::Plugin> {
        return std::make_unique<shell::HttpBridge>(app.runtime(), app.context().permissions,
                                                   shell::user_data_dir(app.context().identifier));
      },
      // The link opener hands addresses to the system's default handler.
      [](shell::App& app) -> std::unique_ptr<shell::Plugin> {
        return std::make_unique<shell::Opener>(app.context().permissions,
                                               std::make_shared<shell::XdgOpenLauncher>());
      },
  };
}

}  // namespace kasir
