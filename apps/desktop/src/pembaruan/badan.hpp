// The bodies of the shell commands `cek_pembaruan` and `pasang_pembaruan`.
#pragma once

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "pemasang.hpp"
#include "shell/context.hpp"
#include "shell/result.hpp"
#include "shell/runtime.hpp"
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

using SelesaiCek = std::function<void(shell::Result<nlohmann::ordered_json>)>;

/// `cek_pembaruan` {server}: null, or {versi, catatan} of a newer version,
/// which replaces the pending update; null empties it. A failed check
/// leaves the pending update as it was. Returns at once; `selesai` is
/// called once, from a worker of `runtime`. `tertunda` outlives the answer.
void cek_pembaruan(shell::Runtime& runtime, const std::string& server, Tertunda& tertunda,
                   const Sekitar& sekitar, SelesaiCek selesai);

/// `pasang_pembaruan`: installs the pending update, which stays stored;
/// success ends the process through `sekitar.pemasangan.keluar`. Returns at
/// once; `selesai` is called once with the outcome (success only when
/// `keluar` returns, as in tests).
void pasang_pembaruan(shell::Runtime& runtime, Tertunda& tertunda, const Sekitar& sekitar,
                      std::function<void(shell::Status)> selesai);

}  // namespace pembaruan
