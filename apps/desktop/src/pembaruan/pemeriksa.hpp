// The update check: the manifest fetched from its one address and compared
// with the running version.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/context.hpp"
#include "shell/result.hpp"
#include "shell/runtime.hpp"
#include "tertunda.hpp"

namespace pembaruan {

struct Pemeriksa {
  nlohmann::json pengaturan;
  shell::SemVer versi_berjalan;
  std::string endpoint;
  std::chrono::milliseconds batas_waktu;
  std::vector<std::string> argumen;  // the program's, for the installer to start it again
};

/// Builds a checker from the updater's settings. An endpoint other than
/// https fails unless the settings allow plain http
/// (`dangerousInsecureTransportProtocol`); one other than http or https
/// always fails, as do settings without a public key.
shell::Result<Pemeriksa> buat_pemeriksa(const nlohmann::json& pengaturan, shell::SemVer versi_berjalan,
                                        std::string endpoint, std::chrono::milliseconds batas_waktu,
                                        std::vector<std::string> argumen);

using SelesaiPeriksa = std::function<void(shell::Result<std::optional<Pembaruan>>)>;

/// One GET of the manifest: 204 is no update, any other 2xx a manifest
/// whose platform entry must be there; an update only when its version
/// orders strictly after the running one. Returns at once; `selesai` is
/// called once, from a task on a worker of `runtime`.
void periksa(shell::Runtime& runtime, const Pemeriksa& pemeriksa, SelesaiPeriksa selesai);

/// Whether the settings allow plain-http update and package addresses.
bool http_diizinkan(const nlohmann::json& pengaturan);

}  // namespace pembaruan
