/*
 * Builds the permission table the gate consults. Every command of the listed built-in groups, and
 * each of the five HTTP bridge commands, is granted under the id "plugin:<group>|<command>". Each
 * id gets one grant limited to local pages in the window main. The HTTP commands also carry a
 * scope number that points to a shared list of allowed http and https addresses, and the opener
 * gets an address list of its own.
 */
#include "izin.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// One module group: its name becomes the part of the id between "plugin:" and the bar, and each
// command becomes the part after it.
struct Kelompok {
  const char* nama;
  std::vector<const char*> perintah;
};

// The default command sets of the shell's built-in modules and the link
// opener's one granted command. The app group's `shell_version` answers the
// version of our own web-view shell layer.
const std::vector<Kelompok>& kelompok_bawaan() {
  // Built once on first call. The ten groups hold 93 commands, which with the five HTTP commands
  // make the 98 granted ids the test counts.
  static const std::vector<Kelompok> daftar = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "supports_multiple_windows", "version", "shell_version"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"opener", {"open_url"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
        "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
        "set_visible"}},
      {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window", {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
                  "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
                  "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
                  "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
                  "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
                  "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
                  "scale_factor",       "scene_identifier",   "theme",           "title"}},
  };
  return daftar;
}

// The HTTP bridge's commands, each with the number of its own scope.
const std::vector<std::pair<const char*, std::uint64_t>>& perintah_http() {
  // The numbers 1 to 5 are distinct, so each becomes its own key in command_scopes.
  static const std::vector<std::pair<const char*, std::uint64_t>> daftar = {
      {"fetch", 1}, {"fetch_cancel", 2}, {"fetch_send", 3}, {"fetch_read_body", 4}, {"fetch_cancel_body", 5}};
  return daftar;
}

// Only pages of local origin in the window main pass. nomor_cakupan is empty for every group but
// HTTP.
shell::CommandGrant izin_lokal(std::optional<std::uint64_t> nomor_cakupan) {
  shell::CommandGrant izin;
  izin.origin.local = true;
  izin.window_labels.emplace_back("main");
  izin.scope_number = nomor_cakupan;
  return izin;
}

shell::PermissionScope cakupan_url(std::vector<const char*> pola) {
  shell::PermissionScope cakupan;
  for (const char* p : pola) cakupan.allow.emplace_back(nlohmann::json{{"url", p}});
  return cakupan;
}

}  // namespace

shell::PermissionTable buat_tabel_izin() {
  shell::PermissionTable tabel;
  for (const auto& k : kelompok_bawaan())
    for (const char* p : k.perintah)
      tabel.granted[std::string("plugin:") + k.nama + "|" + p].push_back(izin_lokal(std::nullopt));
  for (const auto& [p, nomor] : perintah_http())
    tabel.granted[std::string("plugin:http|") + p].push_back(izin_lokal(nomor));
  // All five scope numbers map to the same four patterns, so each HTTP command admits the same
  // addresses. emplace would keep the first entry if a number repeated.
  for (const auto& [p, nomor] : perintah_http())
    tabel.command_scopes.emplace(nomor, cakupan_url({"http://*", "http://*:*", "https://*", "https://*:*"}));
  tabel.plugin_scopes.emplace("opener", cakupan_url({"mailto:*", "tel:*", "http://*", "https://*"}));
  // With this false, the program's own commands (those without the plugin: prefix) are not looked
  // up in granted. The test lets cetak_raw and daftar_printer through from any window, but only
  // from a local origin.
  tabel.own_commands_listed = false;
  return tabel;
}
