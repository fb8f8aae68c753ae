// Scripts the shell injects into every page at document start.
#pragma once

namespace shell::page_scripts {

/// Name of the isolated script world that holds the bridge's message handler.
inline constexpr const char* kWorld = "lintara";
/// Name of the script message handler.
inline constexpr const char* kHandler = "lintara";

/// Page world: `__LINTARA__.invoke(command, args)` and the `isLintara` flag.
extern const char* const kBridge;
/// Isolated world: relays calls to the shell with the frame's real address.
extern const char* const kRelay;

}  // namespace shell::page_scripts
