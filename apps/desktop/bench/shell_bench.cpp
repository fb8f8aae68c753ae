// Micro-benchmarks of the shell's own work on the paths the suite measures
// end to end: serving the carried files, and reading a print's bytes from
// the command bridge's message.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "argumen.hpp"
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

/// The call text the relay hands on for a print of `size` bytes.
std::string print_call(std::size_t size) {
  std::vector<int> data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<int>((i * 37 + 11) % 256);
  nlohmann::json call = {{"cmd", "cetak_raw"}, {"args", {{"printer", "bench"}, {"data", data}}}};
  return call.dump();
}

void parse_print_call(benchmark::State& state) {
  const std::string text = print_call(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto message = nlohmann::json::parse(text, nullptr, false);
    benchmark::DoNotOptimize(message);
  }
  state.counters["call_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(parse_print_call)->Arg(1536)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void read_print_bytes(benchmark::State& state) {
  const nlohmann::json args =
      nlohmann::json::parse(print_call(static_cast<std::size_t>(state.range(0))))["args"];
  for (auto _ : state) {
    auto bytes = kasir::baca_bytes(args, "data", "cetak_raw");
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(read_print_bytes)->Arg(1536)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
