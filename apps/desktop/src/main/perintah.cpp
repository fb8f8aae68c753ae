#include "perintah.hpp"

#include <memory>

#include "argumen.hpp"

namespace kasir {

namespace {

void jawab(const shell::ResponderPtr& responder, shell::Result<nlohmann::ordered_json> hasil) {
  if (hasil) {
    responder->resolve(std::move(hasil).value());
  } else {
    responder->reject(hasil.error());
  }
}

void mulai_cetak_raw(shell::Invoke& call, const BadanPerintah& badan, shell::Runtime& runtime) {
  runtime.spawn([args = std::move(call.args), responder = call.responder, body = badan.cetak_raw] {
    auto printer = baca_teks(args, "printer", "cetak_raw");
    if (!printer) return responder->reject(printer.error());
    auto data = baca_bytes(args, "data", "cetak_raw");
    if (!data) return responder->reject(data.error());
    body(std::move(printer).value(), std::move(data).value(), [responder](shell::Status status) {
      if (status) {
        responder->resolve(nullptr);
      } else {
        responder->reject(status.error());
      }
    });
  });
}

void mulai_cek_pembaruan(shell::Invoke& call, const BadanPerintah& badan, shell::Runtime& runtime) {
  runtime.spawn([args = std::move(call.args), responder = call.responder, body = badan.cek_pembaruan] {
    auto server = baca_teks(args, "server", "cek_pembaruan");
    if (!server) return responder->reject(server.error());
    // The request waits on the network loop, never on a worker.
    body(server.value(),
         [responder](shell::Result<nlohmann::ordered_json> hasil) { jawab(responder, std::move(hasil)); });
  });
}

void mulai_pasang_pembaruan(shell::Invoke& call, const BadanPerintah& badan, shell::Runtime& runtime) {
  runtime.spawn([responder = call.responder, body = badan.pasang_pembaruan] {
    body([responder](shell::Status status) {
      if (!status) responder->reject(status.error());
    });
  });
}

}  // namespace

bool tangani(shell::Invoke& call, const BadanPerintah& badan, shell::Runtime& runtime) {
  const std::string& nama = call.command;
  // One length check, then at most one full comparison.
  switch (nama.size()) {
    case 9:
      if (nama != "cetak_raw") return false;
      mulai_cetak_raw(call, badan, runtime);
      return true;
    case 13:
      if (nama != "cek_pembaruan") return false;
      mulai_cek_pembaruan(call, badan, runtime);
      return true;
    case 14:
      if (nama != "daftar_printer") return false;
      jawab(call.responder, badan.daftar_printer());
      return true;
    case 16:
      if (nama != "pasang_pembaruan") return false;
      mulai_pasang_pembaruan(call, badan, runtime);
      return true;
    default:
      return false;
  }
}

}  // namespace kasir
