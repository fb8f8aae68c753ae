#include "plugin_aplikasi.hpp"

#include "fokus.hpp"
#include "http/bridge.hpp"
#include "opener.hpp"
#include "single_instance.hpp"

namespace kasir {

std::vector<shell::PluginFactory> plugin_aplikasi() {
  return {
      // The single-instance guard comes first, so that a second start hands
      // over to the running instance and ends before anything else is set up.
      [](shell::App&) -> std::unique_ptr<shell::Plugin> {
        return std::make_unique<shell::SingleInstance>(fokuskan_jendela_utama);
      },
      // The HTTP bridge for page scripts; its cookie jar lives in the
      // application's data directory, and its requests carry the web
      // view's user agent, which the shell tells it once its display is open.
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
