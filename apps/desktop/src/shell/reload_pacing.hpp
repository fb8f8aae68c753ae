// When to load a page again after its web process has ended. The first
// reload comes soon; a page that keeps dying is loaded again after pauses
// that double each time, up to a cap, so a page that cannot stay up never
// keeps the machine busy with restarts. A page that has stayed up for a
// while starts the count over.
#pragma once

#include <chrono>

namespace shell {

using ReloadClock = std::chrono::steady_clock;

/// The pause before the first reload.
inline constexpr std::chrono::milliseconds kFirstReloadPause{500};
/// The longest pause between reloads.
inline constexpr std::chrono::milliseconds kLongestReloadPause{30000};
/// A page that stayed up this long since its load committed counts as
/// well: its death is the first in a row again.
inline constexpr std::chrono::milliseconds kPageSettledAfter{60000};

/// The pause before the reload that follows the `deaths`-th death in a
/// row (1 for the first): 0.5 s, 1 s, 2 s, 4 s, ... up to 30 s.
std::chrono::milliseconds reload_pause(unsigned deaths);

/// Counts a web view's deaths in a row.
class ReloadPacing {
 public:
  /// A page's load committed at `now`: its document is shown.
  void page_shown(ReloadClock::time_point now);
  /// The page's web process ended at `now`; gives the pause before the
  /// reload.
  std::chrono::milliseconds page_died(ReloadClock::time_point now);

 private:
  unsigned deaths_ = 0;
  bool shown_ = false;
  ReloadClock::time_point shown_since_{};
};

}  // namespace shell
