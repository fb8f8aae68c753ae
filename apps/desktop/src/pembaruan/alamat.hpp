// Where the update manifest lives, given the address of the store's site.
#pragma once

#include <string>

#include "shell/result.hpp"

namespace pembaruan {

/// The path of the manifest on the download site.
inline constexpr const char* kJalurManifest = "/unduh/pembaruan-windows.json";

/// `server` read as an absolute URL with the manifest path resolved against
/// it: scheme, user information, host and port stay, path, query and
/// fragment are replaced. The failure carries the URL parser's description.
shell::Result<std::string> alamat_manifest(const std::string& server);

}  // namespace pembaruan
