/*
 * Emits optional timestamp lines to standard error, gated by an environment variable.
 */
#include "phases.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace shell {

bool phases_enabled() {
  // The environment is read once, on first use; setting or clearing the variable afterwards has no
  // effect.
  static const bool enabled = std::getenv("LINTARA_BENCH_PHASES") != nullptr;
  return enabled;
}

void mark_phase(const char* name) {
  if (!phases_enabled()) return;
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  // Example: tv_sec 12 and tv_nsec 345678000 give 12345.678 ms.
  const double ms = static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  std::fprintf(stderr, "lintara-phase %s %.3f\n", name, ms);
  std::fflush(stderr);
}

}  // namespace shell
