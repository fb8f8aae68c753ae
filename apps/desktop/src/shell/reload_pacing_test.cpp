#include "reload_pacing.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace shell {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

TEST(ReloadPauseTest, StartsShortDoublesAndStopsAtTheCap) {
  const struct {
    unsigned deaths;
    milliseconds pause;
  } cases[] = {
      {1, 500ms}, {2, 1s}, {3, 2s}, {4, 4s}, {5, 8s}, {6, 16s}, {7, 30s}, {8, 30s}, {40, 30s}, {~0u, 30s},
  };
  for (const auto& c : cases) EXPECT_EQ(reload_pause(c.deaths), c.pause) << c.deaths << " deaths";
}

/// The pauses a page gets that dies `up` after each of its loads committed.
std::vector<milliseconds> pauses(std::vector<milliseconds> up) {
  ReloadPacing pacing;
  auto now = ReloadClock::time_point{} + 1h;
  std::vector<milliseconds> given;
  for (milliseconds u : up) {
    pacing.page_shown(now);
    now += u;
    const milliseconds pause = pacing.page_died(now);
    given.push_back(pause);
    now += pause;
  }
  return given;
}

TEST(ReloadPacingTest, APageThatKeepsDyingWaitsLongerEachTime) {
  EXPECT_EQ(pauses({2s, 100ms, 10s, 59s, 1s, 1s, 1s, 1s}),
            (std::vector<milliseconds>{500ms, 1s, 2s, 4s, 8s, 16s, 30s, 30s}));
}

TEST(ReloadPacingTest, APageThatStayedUpAMinuteStartsTheCountOver) {
  EXPECT_EQ(pauses({1s, 1s, 1s, 60s, 1s, 5min}),
            (std::vector<milliseconds>{500ms, 1s, 2s, 500ms, 1s, 500ms}));
}

TEST(ReloadPacingTest, DeathsBeforeAnyLoadCommittedCountInARow) {
  // The process of the reload dies again before its page is shown: however
  // long that took, the page never stayed up.
  ReloadPacing pacing;
  auto now = ReloadClock::time_point{} + 1h;
  pacing.page_shown(now);
  EXPECT_EQ(pacing.page_died(now += 10min), 500ms);
  EXPECT_EQ(pacing.page_died(now += 2min), 1s);
  EXPECT_EQ(pacing.page_died(now += 2min), 2s);
  pacing.page_shown(now += 1s);
  EXPECT_EQ(pacing.page_died(now += 1s), 4s);
}

TEST(ReloadPacingTest, AWebViewThatNeverShowedAPageStartsAtTheFirstPause) {
  ReloadPacing pacing;
  EXPECT_EQ(pacing.page_died(ReloadClock::time_point{} + 1h), 500ms);
}

}  // namespace
}  // namespace shell
