// Start-up timestamps for measuring the program: with LINTARA_BENCH_PHASES
// set in the environment, every mark writes one line to standard error;
// without it a mark does nothing.
#pragma once

namespace shell {

/// Writes "lintara-phase <name> <monotonic-ms>": CLOCK_MONOTONIC in
/// milliseconds, which a parent process can set against its own start of
/// this one.
void mark_phase(const char* name);

/// True when marks are written.
bool phases_enabled();

}  // namespace shell
