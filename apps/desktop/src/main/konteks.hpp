// The application description, built once at start from constants fixed
// when the program was built.
#pragma once

#include "shell/carried_files.hpp"
#include "shell/context.hpp"

namespace kasir {

/// The seven-directive content-security policy of the program's pages.
std::string kebijakan_konten();

/// The updater's settings as one JSON object.
nlohmann::json pengaturan_pembaru();

shell::Context bangun_konteks(const shell::CarriedFiles& berkas);

}  // namespace kasir
