#include <memory>

#include "app.hpp"
#include "pembaruan/tertunda.hpp"
#include "perintah.hpp"
#include "printer/cups/cups_spooler.hpp"
#include "printer/printer.hpp"

namespace kasir {

namespace {

std::shared_ptr<printer::Spooler> spooler() {
  static const std::shared_ptr<printer::Spooler> s = printer::buat_spooler_cups();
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
  badan.cek_pembaruan = [](const std::string&) -> shell::Result<nlohmann::ordered_json> {
    return shell::fail("Pemeriksa pembaruan tidak bisa disiapkan: this build has no updater");
  };
  badan.pasang_pembaruan = [tertunda = app.state<pembaruan::Tertunda>()]() -> shell::Status {
    if (!tertunda->salin()) return shell::fail("Belum ada pembaruan. Periksa lagi.");
    return shell::fail("Pembaruan gagal dipasang: this build has no updater");
  };
  return tangani(call, badan, app.runtime());
}

}  // namespace kasir
