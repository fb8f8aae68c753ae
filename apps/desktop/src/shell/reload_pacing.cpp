/*
 * Computes doubling reload pauses and tracks deaths in a row, resetting once a page has stayed
 * shown long enough.
 */
#include "reload_pacing.hpp"

namespace shell {

std::chrono::milliseconds reload_pause(unsigned deaths) {
  std::chrono::milliseconds pause = kFirstReloadPause;
  // Doubling stops at the cap, so even ~0u deaths cannot overflow. Example: 3 deaths give 500,
  // 1000, 2000 ms.
  for (unsigned n = 1; n < deaths && pause < kLongestReloadPause; ++n) pause *= 2;
  return pause < kLongestReloadPause ? pause : kLongestReloadPause;
}

void ReloadPacing::page_shown(ReloadClock::time_point now) {
  shown_ = true;
  shown_since_ = now;
}

std::chrono::milliseconds ReloadPacing::page_died(ReloadClock::time_point now) {
  // The count resets only when a page was actually shown and stayed up at least 60 s.
  if (shown_ && now - shown_since_ >= kPageSettledAfter) deaths_ = 0;
  shown_ = false;
  // The count saturates rather than wrapping back to zero.
  if (deaths_ < ~0u) ++deaths_;
  return reload_pause(deaths_);
}

}  // namespace shell
