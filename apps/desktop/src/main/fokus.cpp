#include "fokus.hpp"

namespace kasir {

void fokuskan_jendela_utama(shell::App& app, std::vector<std::string> args, std::string cwd) {
  shell::Window* jendela = app.webview_window("main");
  if (jendela == nullptr) return;
  if (!jendela->holds_single_webview()) return;
  // A failed request is ignored; the next one still runs.
  (void)jendela->unminimize();
  (void)jendela->set_focus();
  (void)args;
  (void)cwd;
}

}  // namespace kasir
