// The pending update: what the last successful check found, kept between
// the check and the installation.
#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace pembaruan {

/// An update the download site offers: enough to download and install it.
struct Pembaruan {
  std::string versi;
  std::optional<std::string> catatan;
  std::string url;
  std::string signature;
  nlohmann::json pengaturan;         // the updater's settings of the application description
  std::vector<std::string> argumen;  // the program's start arguments, its own path left out
};

/// The shell's pending-update state: a lock around an optional update.
struct Tertunda {
  std::mutex kunci;
  std::optional<Pembaruan> isi;

  /// Copies the stored update out (the lock is held only for the copy).
  std::optional<Pembaruan> salin() {
    std::lock_guard lock(kunci);
    return isi;
  }
  /// Replaces the stored update (the lock is held only for the replacement).
  void ganti(std::optional<Pembaruan> baru) {
    std::lock_guard lock(kunci);
    isi = std::move(baru);
  }
};

}  // namespace pembaruan
