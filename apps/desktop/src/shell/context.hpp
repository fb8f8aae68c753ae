// The application description: the one value the shell is built from.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "carried_files.hpp"
#include "permissions.hpp"

namespace shell {

struct WindowConfig {
  std::string label;
  std::string url;  // page of the carried files, e.g. "index.html"
  std::string title;
  double width = 0, height = 0;
  double min_width = 0, min_height = 0;
  bool maximized = false;
  bool resizable = true;
  bool zoom_hotkeys = false;
};

struct SemVer {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::string pre, build;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string crate_name;
};

struct Context {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::string csp;
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;
  nlohmann::json updater;  // the updater's settings, handed over unchanged
  PackageInfo package;
  std::vector<std::uint8_t> window_icon_rgba;  // 32 x 32 x 4
  unsigned window_icon_size = 32;
  PermissionTable permissions;
  const CarriedFiles* assets = nullptr;
  bool isolation = false;
  bool global_api = false;
};

}  // namespace shell
