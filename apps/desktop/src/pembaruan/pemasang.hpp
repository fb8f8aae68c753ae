// Installing a pending update: download, signature check, installer start.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "peluncur.hpp"
#include "shell/result.hpp"
#include "shell/runtime.hpp"
#include "tertunda.hpp"

namespace pembaruan {

/// What installing needs of the shell.
struct Pemasangan {
  std::shared_ptr<PeluncurPemasang> peluncur;
  /// The shell's orderly clean-up and exit; in the program it does not return.
  std::function<void(int status)> keluar;
  std::string folder_sementara;
  std::optional<std::string> systemroot;
  /// The download has no time-out while bytes keep arriving, but fails once
  /// none has arrived for this long.
  std::chrono::milliseconds batas_diam{60'000};
};

/// Downloads the package (no time-out, but the limit on receiving nothing)
/// on the runtime's network loop, then, on its pool for blocking work,
/// verifies it against the settings' public key, writes the installer to a
/// new temporary file, starts it and exits with status 0. Returns at once;
/// `selesai` is called once with the failure's description, or with success
/// when `keluar` returns (as in tests). Nothing is written or started unless
/// the package verifies.
void pasang(shell::Runtime& runtime, const Pembaruan& pembaruan, const Pemasangan& pemasangan,
            std::function<void(shell::Status)> selesai);

}  // namespace pembaruan
