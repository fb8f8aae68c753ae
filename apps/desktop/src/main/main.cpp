#include "app.hpp"
#include "jalankan.hpp"

int main(int argc, char** argv) {
  shell::set_process_arguments(argc, argv);
  kasir::jalankan_aplikasi();
}
