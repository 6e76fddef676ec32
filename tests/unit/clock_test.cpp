// SPDX-License-Identifier: MIT
// The time-of-day clock as the terminal console reports it: whole timer
// ticks of 1/18.2 s, in seconds with hundredths.
#include <gtest/gtest.h>

#include <set>

#include "console/console.h"

namespace glowpad {
namespace {

TEST(TerminalClock, ReadsWholeTicksRoundedToHundredths) {
  struct Case {
    double secondsSinceMidnight;
    double expected;
  };
  const Case cases[] = {
      {0.0, 0.0},
      {0.054, 0.0},          // before the first tick
      {0.055, 0.05},         // tick 1 is at 0.0549 s
      {1.0, 0.99},           // 18 ticks
      {3600.0, 3600.0},      // 65520 ticks exactly
      {45296.5, 45296.48},   // 12:34:56.5
      {86399.99, 86399.95},  // the last tick of the day
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ClockReading(c.secondsSinceMidnight), c.expected, 0.004) << c.secondsSinceMidnight;
  }
}

TEST(TerminalClock, StepsEighteenPointTwoTimesASecond) {
  std::set<float> readings;
  float previous = 0.0f;
  for (int millisecond = 0; millisecond < 10000; ++millisecond) {
    const float reading = ClockReading(millisecond / 1000.0);
    EXPECT_GE(reading, previous);
    previous = reading;
    readings.insert(reading);
  }
  EXPECT_EQ(readings.size(), 182u);  // ticks 0..181 within the first 10 s
}

}  // namespace
}  // namespace glowpad
