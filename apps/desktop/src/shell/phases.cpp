#include "phases.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace shell {

namespace {

double clock_ms(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

/// The process's start in milliseconds since boot: field 22 of
/// /proc/self/stat, in clock ticks. Negative when it cannot be read.
double start_since_boot_ms() {
  std::FILE* f = std::fopen("/proc/self/stat", "r");
  if (f == nullptr) return -1;
  char buffer[1024];
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  buffer[n] = '\0';
  // The command name (field 2) may hold spaces; the fields after it follow
  // its closing parenthesis.
  const std::string text(buffer);
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::size_t pos = close + 2;
  for (int field = 3; field < 22; ++field) {
    pos = text.find(' ', pos);
    if (pos == std::string::npos) return -1;
    ++pos;
  }
  const double ticks = std::strtod(text.c_str() + pos, nullptr);
  return ticks * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

bool phases_enabled() {
  static const bool enabled = std::getenv("LINTARA_BENCH_PHASES") != nullptr;
  return enabled;
}

void mark_phase(const char* name) {
  if (!phases_enabled()) return;
  static const double start = start_since_boot_ms();
  const double since_start = start < 0 ? -1 : clock_ms(CLOCK_BOOTTIME) - start;
  std::fprintf(stderr, "lintara-phase %s %.3f %.3f\n", name, since_start, clock_ms(CLOCK_MONOTONIC));
  std::fflush(stderr);
}

}  // namespace shell
