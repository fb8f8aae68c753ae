// Micro-benchmarks of the shell's own work on the paths the suite measures
// end to end: serving the carried files, reading the command bridge's
// message of a print, and reading the print's bytes from its arguments.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "argumen.hpp"
#include "base64.hpp"
#include "bridge_message.hpp"
#include "carried_files.hpp"
#include "konteks.hpp"

namespace {

void serve_every_carried_file(benchmark::State& state) {
  const shell::CarriedFiles& files = shell::carried_files();
  const std::string csp = kasir::kebijakan_konten();
  std::size_t file_bytes = 0, stored_bytes = 0;
  for (const shell::CarriedEntry& entry : files.entries) {
    stored_bytes += entry.size;
    file_bytes += files.get(entry.key)->size();
  }
  for (auto _ : state) {
    for (const shell::CarriedEntry& entry : files.entries) {
      auto served = shell::serve(files, entry.key, csp);
      benchmark::DoNotOptimize(served);
    }
  }
  state.counters["files"] = static_cast<double>(files.entries.size());
  state.counters["file_bytes"] = static_cast<double>(file_bytes);
  state.counters["stored_bytes"] = static_cast<double>(stored_bytes);
}
BENCHMARK(serve_every_carried_file)->Unit(benchmark::kMillisecond);

/// The message the relay hands on for a print of `size` bytes, its data
/// packed as the page's bridge packs it.
std::string print_message(std::size_t size) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 37 + 11) % 256);
  return "lintara://localhost/index.html\n"
         "{\"cmd\":\"cetak_raw\",\"args\":{\"printer\":\"bench\",\"data\":null},\"bytes\":[\"/data\"]}\n" +
         shell::base64_encode(data);
}

void read_print_message(benchmark::State& state) {
  const std::string text = print_message(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto call = shell::read_bridge_message(text);
    benchmark::DoNotOptimize(call);
    // The arguments die later, on the task's worker thread.
    state.PauseTiming();
    call = shell::fail("");
    state.ResumeTiming();
  }
  state.counters["message_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(read_print_message)->Arg(1536)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void read_print_bytes(benchmark::State& state) {
  const nlohmann::json args =
      shell::read_bridge_message(print_message(static_cast<std::size_t>(state.range(0))))->args;
  for (auto _ : state) {
    auto bytes = kasir::baca_bytes(args, "data", "cetak_raw");
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(read_print_bytes)->Arg(1536)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
