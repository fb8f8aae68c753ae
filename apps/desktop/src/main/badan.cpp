/*
 * Binds the program's shell commands to the parts that do the work. Each call to tangani_perintah
 * fills a fresh BadanPerintah with four callbacks: the printer list, raw printing and the two
 * update steps. It then hands that BadanPerintah to tangani. The printer callbacks share one CUPS
 * spooler, and the update callbacks share the pending-update state the app manages.
 */
#include "pembaruan/badan.hpp"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app.hpp"
#include "pembaruan/tertunda.hpp"
#include "perintah.hpp"
#include "printer/cups/cups_spooler.hpp"
#include "printer/printer.hpp"

namespace kasir {

namespace {

// A function-local static, so the spooler is made on first use and every later command gets the
// same one.
std::shared_ptr<printer::Spooler> spooler() {
  static const std::shared_ptr<printer::Spooler> s = printer::buat_spooler_cups();
  return s;
}

/// What the update commands take from the running shell.
pembaruan::Sekitar sekitar_pembaruan(shell::App& app) {
  pembaruan::Sekitar s;
  s.pengaturan = app.context().updater;
  s.versi_berjalan = app.context().package.version;
  const auto& argv = shell::process_arguments();
  // The first element, the program's own path, is dropped. An empty list leaves the arguments
  // empty.
  if (!argv.empty()) s.argumen.assign(argv.begin() + 1, argv.end());
  s.pemasangan.peluncur = std::make_shared<pembaruan::PeluncurProses>();
  s.pemasangan.keluar = [&app](int status) { app.exit(status); };
  std::error_code e;
  const auto sementara = std::filesystem::temp_directory_path(e);
  // When the system temporary folder cannot be found, /tmp is used instead of failing.
  s.pemasangan.folder_sementara = e ? std::string("/tmp") : sementara.string();
  if (const char* root = std::getenv("SYSTEMROOT")) s.pemasangan.systemroot = root;
  return s;
}

}  // namespace

bool tangani_perintah(shell::Invoke& call) {
  shell::App& app = *call.app;
  BadanPerintah badan;
  badan.daftar_printer = []() -> shell::Result<nlohmann::ordered_json> {
    auto daftar = printer::daftar_printer(*spooler());
    if (!daftar) return shell::fail(daftar.error());
    return printer::ke_json(daftar.value());
  };
  badan.cetak_raw = [&runtime = app.runtime()](std::string nama, std::vector<std::uint8_t> data,
                                               std::function<void(shell::Status)> selesai) {
    printer::cetak_raw(runtime, spooler(), std::move(nama), std::move(data), std::move(selesai));
  };
  // The update environment is rebuilt on each command, so the arguments and temporary folder are
  // read afresh every time.
  badan.cek_pembaruan = [&app, tertunda = app.state<pembaruan::Tertunda>()](const std::string& server,
                                                                            pembaruan::SelesaiCek selesai) {
    pembaruan::cek_pembaruan(app.runtime(), server, *tertunda, sekitar_pembaruan(app), std::move(selesai));
  };
  badan.pasang_pembaruan =
      [&app, tertunda = app.state<pembaruan::Tertunda>()](std::function<void(shell::Status)> selesai) {
        pembaruan::pasang_pembaruan(app.runtime(), *tertunda, sekitar_pembaruan(app), std::move(selesai));
      };
  return tangani(call, badan, app.runtime());
}

}  // namespace kasir
