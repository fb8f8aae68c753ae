// The bodies of the shell commands `cek_pembaruan` and `pasang_pembaruan`.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "pemasang.hpp"
#include "shell/context.hpp"
#include "shell/result.hpp"
#include "tertunda.hpp"

namespace pembaruan {

/// What the bodies take from the shell.
struct Sekitar {
  nlohmann::json pengaturan;  // the updater's settings of the application description
  shell::SemVer versi_berjalan;
  std::vector<std::string> argumen;  // the program's start arguments, its own path left out
  std::chrono::milliseconds batas_waktu{10'000};
  Pemasangan pemasangan;
};

/// `cek_pembaruan` {server}: null, or {versi, catatan} of a newer version,
/// which replaces the pending update; null empties it. A failed check
/// leaves the pending update as it was.
shell::Result<nlohmann::ordered_json> cek_pembaruan(const std::string& server, Tertunda& tertunda,
                                                    const Sekitar& sekitar);

/// `pasang_pembaruan`: installs the pending update, which stays stored;
/// success ends the process through `sekitar.pemasangan.keluar`.
shell::Status pasang_pembaruan(Tertunda& tertunda, const Sekitar& sekitar);

}  // namespace pembaruan
