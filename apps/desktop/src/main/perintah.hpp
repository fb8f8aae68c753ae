// The shell command handler: the front end's four commands.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/invoke.hpp"
#include "shell/result.hpp"
#include "shell/runtime.hpp"

namespace kasir {

/// The bodies of the four commands. `daftar_printer` runs in the handler on
/// the UI thread; the other three start in tasks on the runtime and answer
/// through `selesai` once their work is done.
struct BadanPerintah {
  std::function<shell::Result<nlohmann::ordered_json>()> daftar_printer;
  std::function<void(std::string printer, std::vector<std::uint8_t> data,
                     std::function<void(shell::Status)> selesai)>
      cetak_raw;
  std::function<void(const std::string& server,
                     std::function<void(shell::Result<nlohmann::ordered_json>)> selesai)>
      cek_pembaruan;
  /// Success ends the process, so only a failure is answered.
  std::function<void(std::function<void(shell::Status)> selesai)> pasang_pembaruan;
};

/// Dispatches one call; false when its name is none of the four.
bool tangani(shell::Invoke& call, const BadanPerintah& badan, shell::Runtime& runtime);

/// The handler the shell installs: the bodies of this program.
bool tangani_perintah(shell::Invoke& call);

}  // namespace kasir
