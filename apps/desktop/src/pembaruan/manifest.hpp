// The update manifest the download site serves.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/context.hpp"
#include "shell/result.hpp"

namespace pembaruan {

/// The platform keys looked up in `platforms`, first match wins: the NSIS
/// installer the program is packaged with, then any Windows installer.
inline constexpr const char* kKunciPlatform[] = {"windows-x86_64-nsis", "windows-x86_64"};

struct Manifest {
  shell::SemVer versi;
  std::optional<std::string> catatan;
  std::string url;
  std::string signature;
};

/// Reads a manifest body: `version` (or `name`), optional `notes` and
/// `pub_date`, and the package entry from `platforms` or the top level.
shell::Result<Manifest> baca_manifest(std::string_view body);

}  // namespace pembaruan
