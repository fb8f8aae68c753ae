// Start-up timestamps for measuring the program: with LINTARA_BENCH_PHASES
// set in the environment, every mark writes one line to standard error;
// without it a mark does nothing.
#pragma once

namespace shell {

/// Writes "lintara-phase <name> <since-start-ms> <monotonic-ms>": the time
/// since the process started (from /proc/self/stat, clock-tick resolution)
/// and CLOCK_MONOTONIC, both in milliseconds.
void mark_phase(const char* name);

/// True when marks are written.
bool phases_enabled();

}  // namespace shell
