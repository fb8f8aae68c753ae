// The program's entry: assembles the shell and runs the event loop.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "shell/context.hpp"

namespace kasir {

/// Runs `buat` on a new named thread with an 8 MiB stack and waits for it.
/// Returns the result, or nothing when the thread ended with an unhandled
/// failure (its description in `galat`). Exits with 101 when the thread
/// cannot be created.
std::optional<shell::Context> bangun_di_utas(const std::function<shell::Context()>& buat, std::string& galat);

/// Never returns: the process ends in the event loop or at a failed step.
[[noreturn]] void jalankan_aplikasi();

}  // namespace kasir
