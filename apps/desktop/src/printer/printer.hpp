// The shell's printing commands: the printer list and one raw document per
// print, on top of the Spooler seam.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "printer/spooler.hpp"
#include "shell/result.hpp"
#include "shell/runtime.hpp"

namespace printer {

/// Answer of `daftar_printer`.
struct PrinterList {
  std::vector<std::string> printers;  // in the spooler's order, as it names them
  std::optional<std::string> bawaan;  // the default printer; none when it cannot be read

  friend bool operator==(const PrinterList&, const PrinterList&) = default;
};

/// {"printers": [...], "bawaan": name or null}, keys in this order.
nlohmann::ordered_json ke_json(const PrinterList& list);

/// Names of the installed printers and the default one, asked of the
/// spooler on the calling thread.
shell::Result<PrinterList> daftar_printer(Spooler& spooler);

/// One print job: `bytes` as the single raw document "Struk kasir" of the
/// printer `name`, for a print asked for at `asked`. Blocks until the
/// spooler has it.
shell::Status kirim_ke_printer(Spooler& spooler, const std::string& name, std::span<const std::uint8_t> bytes,
                               std::chrono::steady_clock::time_point asked);

/// The raw print command: refuses a blank printer name, otherwise runs
/// kirim_ke_printer on the runtime's pool for blocking work and calls
/// `done` with its outcome from a task on a worker thread. The print counts
/// as asked for now, however long it then waits for a thread of the pool.
/// Returns at once; `done` is called exactly once.
void cetak_raw(shell::Runtime& runtime, std::shared_ptr<Spooler> spooler, std::string printer,
               std::vector<std::uint8_t> data, std::function<void(shell::Status)> done);

}  // namespace printer
