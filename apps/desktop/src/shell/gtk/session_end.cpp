#include "session_end.hpp"

#include <glib-unix.h>
#include <signal.h>

#include <cstdlib>

// Last: Xlib's headers define macros (Status, None, Bool) that clash with
// names of other headers.
#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace shell {

namespace {

/// Lives until the process ends: the handlers may run at any time.
SessionEnd* handlers() {
  static auto* kept = new SessionEnd();
  return kept;
}

gboolean on_signal(gpointer) {
  if (handlers()->on_signal) handlers()->on_signal();
  // Kept: removing the last watch of a signal gives it back its default
  // action, which would end the process at once.
  return G_SOURCE_CONTINUE;
}

#ifdef GDK_WINDOWING_X11
int on_io_error(Display*) {
  if (handlers()->on_display_lost) handlers()->on_display_lost();
  // Xlib ends the process when this returns; the handler above does not.
  std::_Exit(1);
}
#endif

}  // namespace

void watch_session_end(SessionEnd given) {
  *handlers() = std::move(given);
  for (int signum : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signum, on_signal, nullptr);
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  if (display != nullptr && GDK_IS_X11_DISPLAY(display)) XSetIOErrorHandler(on_io_error);
#endif
}

}  // namespace shell
