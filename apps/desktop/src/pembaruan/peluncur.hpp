// Starting the downloaded installer: its file on disk, its command line and
// the process start, standing in for ShellExecuteW ("open", SW_SHOW).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "paket.hpp"
#include "shell/result.hpp"

namespace pembaruan {

/// A started file and its arguments, which Windows receives joined by spaces.
struct Peluncuran {
  std::string berkas;
  std::vector<std::string> argumen;
  friend bool operator==(const Peluncuran&, const Peluncuran&) = default;
};

/// One argument for a Windows command line: put in double quotes when it
/// holds a space, a tab, "/" or a double quote, or is empty; inside the
/// quotes a double quote and the backslashes before it or before the
/// closing quote are escaped the way the program's own argument reader
/// undoes it.
std::string kutip_argumen(std::string_view argumen);

/// The command line that installs the update in passive mode and has the
/// program started again with `argumen_program` (its own path left out):
/// an executable installer is started itself with "/P" "/UPDATE" "/R"
/// "/ARGS" and the quoted arguments; a Windows Installer package through
/// msiexec.exe (in `systemroot`\System32 when given). `argumen_pemasang`
/// from the settings follow "/promptrestart", or the program's arguments.
Peluncuran susun_peluncuran(JenisPemasang jenis, const std::string& jalur,
                            const std::vector<std::string>& argumen_program,
                            const std::vector<std::string>& argumen_pemasang,
                            const std::optional<std::string>& systemroot);

/// Writes the installer to a new file in `folder` with the extension of its
/// kind; gives the file's path.
shell::Result<std::string> tulis_pemasang(const Pemasang& pemasang, const std::string& folder);

/// Starts the installer; the seam that tests replace.
class PeluncurPemasang {
 public:
  virtual ~PeluncurPemasang() = default;
  virtual shell::Status luncurkan(const Peluncuran& peluncuran) = 0;
};

/// Starts the file as a process of its own session from an argument vector,
/// never through a shell, with none of the program's open files; it is
/// found on PATH when it names no directory.
class PeluncurProses final : public PeluncurPemasang {
 public:
  shell::Status luncurkan(const Peluncuran& peluncuran) override;
};

}  // namespace pembaruan
