// What kind of installer an update package is, told by its first bytes.
#pragma once

#include <string>

#include "shell/result.hpp"

namespace pembaruan {

enum class JenisPemasang { Exe, Msi };

struct Pemasang {
  JenisPemasang jenis;
  std::string isi;  // the installer's bytes
};

inline constexpr const char* kFormatTidakDikenal = "invalid updater binary format";

/// "MZ" is an executable installer, D0 CF 11 E0 A1 B1 1A E1 a Windows
/// Installer package; a ZIP archive holds one of the two, taken out of it
/// (its first entry of either kind). Anything else fails.
shell::Result<Pemasang> kenali_paket(std::string paket);

/// ".exe" or ".msi".
const char* ekstensi(JenisPemasang jenis);

}  // namespace pembaruan
