/*
 * Turns a recognised installer into a file on disk and a started process. tulis_pemasang writes
 * the bytes to a new temporary file carrying the kind's extension. susun_peluncuran builds the
 * file and argument vector that install passively and start the program again, and
 * PeluncurProses::luncurkan starts that vector with posix_spawnp. kutip_argumen supplies the
 * Windows-style quoting of the program's own arguments for both installer kinds.
 */
#include "peluncur.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace pembaruan {

std::string kutip_argumen(std::string_view a) {
  // Backslashes alone do not force quoting, so "C:\Data\toko" is returned as it is.
  if (!a.empty() && a.find_first_of(" \t/\"") == std::string_view::npos) return std::string(a);
  std::string out = "\"";
  std::size_t garis_miring = 0;
  // Example: for a\"b the loop writes a, counts one backslash, then writes 2*1+1 = 3 backslashes
  // before the quote, giving "a\\\"b" inside quotes.
  for (char c : a) {
    // Backslashes are only counted here; how many get written depends on the character that ends
    // the run.
    if (c == '\\') {
      ++garis_miring;
      continue;
    }
    // Backslashes count double only before a double quote.
    out.append(c == '"' ? garis_miring * 2 + 1 : garis_miring, '\\');
    garis_miring = 0;
    out += c;
  }
  out.append(garis_miring * 2, '\\');
  out += '"';
  return out;
}

Peluncuran susun_peluncuran(JenisPemasang jenis, const std::string& jalur,
                            const std::vector<std::string>& argumen_program,
                            const std::vector<std::string>& argumen_pemasang,
                            const std::optional<std::string>& systemroot) {
  Peluncuran p;
  if (jenis == JenisPemasang::Exe) {
    p.berkas = jalur;
    // The Exe branch ignores systemroot.
    p.argumen = {"/P", "/UPDATE", "/R", "/ARGS"};
    // Program arguments are quoted, while installer arguments from the settings are appended after
    // them unquoted.
    for (const auto& a : argumen_program) p.argumen.push_back(kutip_argumen(a));
    p.argumen.insert(p.argumen.end(), argumen_pemasang.begin(), argumen_pemasang.end());
    return p;
  }
  // Without systemroot the bare name is left to posix_spawnp's PATH search.
  p.berkas = systemroot ? (std::filesystem::path(*systemroot) / "System32" / "msiexec.exe").string()
                        : std::string("msiexec.exe");
  p.argumen = {"/i", jalur, "/passive", "/promptrestart"};
  p.argumen.insert(p.argumen.end(), argumen_pemasang.begin(), argumen_pemasang.end());
  p.argumen.emplace_back("AUTOLAUNCHAPP=True");
  // One property value in double quotes, in which a double quote is doubled.
  std::string nilai;
  for (const auto& a : argumen_program) {
    if (!nilai.empty()) nilai += ' ';
    // Each argument is quoted by kutip_argumen and then has every double quote doubled. With
    // --automation and "dua kata" this gives LAUNCHAPPARGS="--automation ""dua kata""".
    for (char c : kutip_argumen(a)) nilai += c == '"' ? std::string("\"\"") : std::string(1, c);
  }
  p.argumen.push_back("LAUNCHAPPARGS=\"" + nilai + "\"");
  return p;
}

shell::Result<std::string> tulis_pemasang(const Pemasang& pemasang, const std::string& folder) {
  const std::string akhiran = ekstensi(pemasang.jenis);
  std::string jalur = (std::filesystem::path(folder) / ("lintara-pembaruan-XXXXXX" + akhiran)).string();
  // The suffix length, 4 for ".exe", makes mkostemps keep the extension after the six X characters
  // it replaces. O_CLOEXEC keeps the descriptor out of processes started later. The file is
  // created with mode 0600.
  const int fd = mkostemps(jalur.data(), static_cast<int>(akhiran.size()), O_CLOEXEC);
  if (fd < 0) return shell::fail("cannot create a temporary file in " + folder + ": " + std::strerror(errno));
  auto gagal = [&](const char* apa) {
    // errno is saved first because close and unlink can overwrite it.
    const int e = errno;
    ::close(fd);
    ::unlink(jalur.c_str());
    return shell::fail(std::string(apa) + " " + jalur + ": " + std::strerror(e));
  };
  std::string_view sisa = pemasang.isi;
  while (!sisa.empty()) {
    // write may take fewer bytes than asked for, so the loop advances past what was written and
    // retries after EINTR.
    const ssize_t n = ::write(fd, sisa.data(), sisa.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return gagal("cannot write the installer");
    sisa.remove_prefix(static_cast<std::size_t>(n));
  }
  // An executable installer is started as a program of its own.
  if (pemasang.jenis == JenisPemasang::Exe && ::fchmod(fd, 0700) != 0) return gagal("cannot mark executable");
  // A failing close can still lose written data, so the file is removed; the descriptor is not
  // closed again.
  if (::close(fd) != 0) {
    const int e = errno;
    ::unlink(jalur.c_str());
    return shell::fail("cannot write the installer " + jalur + ": " + std::strerror(e));
  }
  return jalur;
}

shell::Status PeluncurProses::luncurkan(const Peluncuran& p) {
  // These strings must stay alive until posix_spawnp returns, because argv points into them.
  // argv[0] is the file itself and the vector ends with nullptr.
  std::vector<std::string> teks;
  teks.push_back(p.berkas);
  teks.insert(teks.end(), p.argumen.begin(), p.argumen.end());
  std::vector<char*> argv;
  for (auto& t : teks) argv.push_back(t.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return shell::fail("cannot start " + p.berkas + ": out of memory");
  sigset_t kosong, bawaan;
  sigemptyset(&kosong);
  sigemptyset(&bawaan);
  sigaddset(&bawaan, SIGPIPE);
  // The child starts with no blocked signals and with SIGPIPE at its default action, whatever this
  // process has set for itself.
  posix_spawnattr_setsigmask(&attr, &kosong);
  posix_spawnattr_setsigdefault(&attr, &bawaan);
  // The installer outlives the program, in a session of its own.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t berkas;
  posix_spawn_file_actions_init(&berkas);
  // Closes every descriptor from 3 upward in the child, keeping only standard input, output and
  // error.
  posix_spawn_file_actions_addclosefrom_np(&berkas, 3);
  pid_t pid = 0;
  // posix_spawnp reports failure through its return value, not through errno, hence strerror(rc).
  const int rc = posix_spawnp(&pid, p.berkas.c_str(), &berkas, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&berkas);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return shell::fail("cannot start " + p.berkas + ": " + std::strerror(rc));
  // A detached thread waits for the child so that it is reaped when it exits, retrying while the
  // wait is interrupted.
  std::thread([pid] {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return shell::ok();
}

}  // namespace pembaruan
