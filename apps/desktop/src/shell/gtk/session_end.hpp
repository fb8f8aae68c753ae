// The end of the desktop session as the program sees it: SIGTERM, SIGINT
// or SIGHUP (a log-out, a shutdown, a closed terminal), or the loss of its
// X display (the X server ended). Either ends the program the orderly way.
#pragma once

#include <functional>

namespace shell {

struct SessionEnd {
  /// Runs on the main loop after SIGTERM, SIGINT or SIGHUP; a signal that
  /// came before the loop ran is handled once it runs. The signals stay
  /// caught until the process ends, so one that comes while the program
  /// ends changes nothing.
  std::function<void()> on_signal;
  /// Runs inside Xlib's handler of a fatal error on the display
  /// connection, on the thread that ran into it, and must end the process
  /// without returning. The connection is dead: nothing may call GTK, GDK
  /// or Xlib from here on.
  std::function<void()> on_display_lost;
};

/// Installs both; call once, after the display has been opened. The
/// display's part replaces GDK's handler (which ends the process with
/// status 1) and applies to an X11 display only.
void watch_session_end(SessionEnd handlers);

}  // namespace shell
