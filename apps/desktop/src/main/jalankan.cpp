#include "jalankan.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include "app.hpp"
#include "konteks.hpp"
#include "pembaruan/tertunda.hpp"
#include "perintah.hpp"
#include "phases.hpp"
#include "plugin_aplikasi.hpp"

namespace kasir {

namespace {

constexpr std::size_t kTumpukanKonfigurasi = 8 * 1024 * 1024;

struct TugasKonteks {
  const std::function<shell::Context()>* buat;
  std::optional<shell::Context> hasil;
  std::string galat;
};

void* jalankan_tugas(void* data) {
  auto* tugas = static_cast<TugasKonteks*>(data);
  try {
    tugas->hasil = (*tugas->buat)();
  } catch (const std::exception& e) {
    tugas->galat = e.what();
  } catch (...) {
    tugas->galat = "unknown failure";
  }
  return nullptr;
}

}  // namespace

std::optional<shell::Context> bangun_di_utas(const std::function<shell::Context()>& buat,
                                             std::string& galat) {
  TugasKonteks tugas{&buat, std::nullopt, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kTumpukanKonfigurasi);
  pthread_t utas;
  const int rc = pthread_create(&utas, &attr, jalankan_tugas, &tugas);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    std::exit(101);
  }
  pthread_setname_np(utas, "konfigurasi");
  pthread_join(utas, nullptr);
  galat = tugas.galat;
  return std::move(tugas.hasil);
}

void jalankan_aplikasi() {
  // 1. The application builder with the shell's defaults.
  shell::Builder builder;
  // 2.-5. The plug-in pieces, set up in this order while the shell is built.
  for (auto& piece : plugin_aplikasi()) builder.plugin(std::move(piece));
  // 6. The pending-update state, empty.
  builder.manage(std::make_shared<pembaruan::Tertunda>());
  // 7. The shell command handler.
  builder.invoke_handler(tangani_perintah);

  // 8. The application description, on a thread of its own.
  std::string galat;
  std::optional<shell::Context> konteks =
      bangun_di_utas([] { return bangun_konteks(shell::carried_files()); }, galat);
  if (!konteks) {
    std::fprintf(stderr, "membuat konfigurasi aplikasi gagal: %s\n", galat.c_str());
    std::exit(101);
  }
  shell::mark_phase("config-built");

  // 9. Build the shell.
  auto app = builder.build(std::move(*konteks));
  if (!app) {
    std::fprintf(stderr, "aplikasi kasir gagal dijalankan: %s\n", app.error().c_str());
    std::exit(101);
  }

  // 10.-11. The event loop opens the window "main" when ready and ends the
  // process with status 0 when the last window has closed.
  app.value().release()->run([](shell::App&, shell::RunEvent) {});
}

}  // namespace kasir
