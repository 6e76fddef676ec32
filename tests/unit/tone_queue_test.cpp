// SPDX-License-Identifier: MIT
// The tone queue on a settable clock: back to back, in call order, waiting only
// for a sounding tone to nearly end.
#include <gtest/gtest.h>

#include "base/failure.h"
#include "memory_console.h"

namespace glowpad {
namespace {

constexpr double kTick = 1.0 / 18.2;

TEST(ToneQueue, EntryPairPlaysBackToBackAndReturnsBeforeTheSecondEnds) {
  MemoryConsole console;
  const double t0 = console.Clock();
  console.Tone(1000, 0.1f);
  EXPECT_DOUBLE_EQ(console.Clock(), t0);  // nothing sounded: no wait
  console.Tone(800, 0.3f);
  const double returned = console.Clock();

  ASSERT_EQ(console.Tones().size(), 2u);
  const RecordedTone& first = console.Tones()[0];
  const RecordedTone& second = console.Tones()[1];
  EXPECT_EQ(first.frequency, 1000);
  EXPECT_NEAR(first.seconds, 0.1 * kTick, 1e-6);
  EXPECT_NEAR(first.seconds, 0.0055, 0.0001);
  EXPECT_EQ(second.frequency, 800);
  EXPECT_NEAR(second.seconds, 0.3 * kTick, 1e-6);
  EXPECT_DOUBLE_EQ(second.start, first.start + first.seconds);  // no gap
  EXPECT_TRUE(first.startsBurst);
  EXPECT_FALSE(second.startsBurst);
  // The second call waited for the first to nearly end, not for itself.
  EXPECT_GT(returned, t0);
  EXPECT_LT(returned, first.start + first.seconds);
  EXPECT_LT(returned, second.start + second.seconds - 0.01);
}

TEST(ToneQueue, DurationZeroSilencesAndEmptiesTheQueue) {
  MemoryConsole console;
  console.Tone(1000, 5.0f);
  console.Tone(0, 0.0f);
  EXPECT_EQ(console.Silences(), 1);
  const double now = console.Clock();
  console.Tone(500, 1.0f);  // the queue is empty: starts now without waiting
  EXPECT_DOUBLE_EQ(console.Clock(), now);
  EXPECT_DOUBLE_EQ(console.Tones().back().start, now);
  EXPECT_TRUE(console.Tones().back().startsBurst);
}

TEST(ToneQueue, ToneBelowHalfAResolutionStepMakesNoSound) {
  MemoryConsole console;
  console.Tone(1000, 1.0f / 45);
  EXPECT_TRUE(console.Tones().empty());
  console.Tone(1000, 1.0f / 43);
  EXPECT_EQ(console.Tones().size(), 1u);
}

TEST(ToneQueue, SilenceIsQueuedLikeATone) {
  MemoryConsole console;
  console.Tone(0, 1.0f);
  console.Tone(440, 1.0f);
  ASSERT_EQ(console.Tones().size(), 2u);
  EXPECT_EQ(console.Tones()[0].frequency, 0);
  EXPECT_DOUBLE_EQ(console.Tones()[1].start, console.Tones()[0].start + kTick);
}

TEST(ToneQueue, LaterToneAfterTheQueueRanDryStartsANewBurst) {
  MemoryConsole console;
  console.Tone(1000, 1.0f);
  console.SetClock(console.Clock() + 1.0);
  console.Tone(800, 1.0f);
  ASSERT_EQ(console.Tones().size(), 2u);
  EXPECT_TRUE(console.Tones()[1].startsBurst);
}

// A busy machine may wake the hand-over wait late, after the sounding tone
// has ended: the tone still belongs to the burst its call found sounding (so
// the bell rings once for the pair), and starts when it is queued.
TEST(ToneQueue, ToneWhoseWaitEndedLateStillContinuesTheBurst) {
  MemoryConsole console;
  const double t0 = console.Clock();
  console.Tone(1000, 1.0f);  // until t0 + 1/18.2 s
  console.ScheduleAt(t0 + 0.01, [&] { console.SetClock(t0 + 0.1); });
  console.Tone(800, 1.0f);
  ASSERT_EQ(console.Tones().size(), 2u);
  EXPECT_FALSE(console.Tones()[1].startsBurst);
  EXPECT_DOUBLE_EQ(console.Tones()[1].start, t0 + 0.1);
}

TEST(ToneQueue, ArgumentsOutOfRangeAreIllegalFunctionCalls) {
  struct Case {
    int frequency;
    float duration;
    bool legal;
  };
  for (const Case& c :
       {Case{36, 1, false}, Case{37, 1, true}, Case{32767, 1, true}, Case{32768, 1, false}, Case{-1, 1, false},
        Case{0, 1, true}, Case{440, -0.5f, false}, Case{440, 65535, true}, Case{440, 65536, false}}) {
    MemoryConsole console;
    bool failed = false;
    try {
      console.Tone(c.frequency, c.duration);
    } catch (const Failure& failure) {
      failed = failure.number == kIllegalFunctionCall && failure.address == kToneAddress;
    }
    EXPECT_EQ(failed, !c.legal) << c.frequency << " Hz, " << c.duration << " ticks";
  }
}

}  // namespace
}  // namespace glowpad
