#include "app.hpp"
#include "jalankan.hpp"
#include "phases.hpp"

int main(int argc, char** argv) {
  shell::mark_phase("main");
  shell::set_process_arguments(argc, argv);
  kasir::jalankan_aplikasi();
}
