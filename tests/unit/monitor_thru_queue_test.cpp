// SPDX-License-Identifier: MIT
#include "monitor/thru_queue.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace glowpad::monitor {
namespace {

using sysex::Bytes;
using namespace std::chrono_literals;

// Drives a queue of outgoing MIDI events with times handed in by the test, so no test sleeps.
// Events go in through Offer, Deadline names the next time something may leave, and TakeDue
// appends what is due to the caller's vector. The expected times rest on two rules: a byte takes
// 320 microseconds on the cable, and a System Exclusive message also waits the interval after the
// end of the one before.
Bytes Sysex(std::size_t size) {
  Bytes message(size, 0x01);
  // Needs a size of at least 2: with 1 the F7 would overwrite the F0, and front() of an empty
  // vector is undefined.
  message.front() = 0xF0;
  message.back() = 0xF7;
  return message;
}
const Bytes kNote{0x90, 60, 100};

// When each event left, in microseconds, taking at every deadline.
std::vector<long long> Departures(ThruQueue& queue) {
  std::vector<long long> times;
  std::vector<Bytes> out;
  while (auto due = queue.Deadline()) {
    out.clear();
    queue.TakeDue(*due, out);
    EXPECT_FALSE(out.empty()) << "nothing went at its deadline";
    // One entry per event, so events leaving together would repeat the same time and show up in
    // the expected list.
    for (std::size_t i = 0; i < out.size(); ++i) times.push_back(due->count());
  }
  return times;
}

TEST(ThruQueueTest, SysexWaitsTheIntervalAfterTheEndOfTheOneBefore) {
  ThruQueue queue(40ms);
  queue.Offer(Sysex(15));  // 4.8 ms on a cable
  queue.Offer(Sysex(12));
  std::vector<Bytes> out;
  queue.TakeDue(0us, out);
  EXPECT_EQ(out.size(), 1u);
  EXPECT_EQ(queue.Deadline(), 44800us);
  // One microsecond early must release nothing; out still holds the first message because TakeDue
  // appends.
  queue.TakeDue(44799us, out);
  EXPECT_EQ(out.size(), 1u);
  queue.TakeDue(44800us, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1], Sysex(12));
  EXPECT_EQ(queue.Deadline(), std::nullopt);
  EXPECT_EQ(queue.heldBytes(), 0u);
}

TEST(ThruQueueTest, EventsBehindAWaitingSysexWaitAndNothingIsFasterThanTheCable) {
  ThruQueue queue(40ms);
  for (const Bytes& event : {Sysex(10), Sysex(10), kNote, kNote, Sysex(10)}) queue.Offer(event);
  // 10 bytes: 3.2 ms; a note: 0.96 ms.
  const std::vector<long long> expected = {0, 43200, 46400, 47360, 86400};
  EXPECT_EQ(Departures(queue), expected);
}

TEST(ThruQueueTest, ChannelMessagesArePacedByTheCableOnly) {
  ThruQueue queue(40ms);
  for (int i = 0; i < 3; ++i) queue.Offer(kNote);
  const std::vector<long long> expected = {0, 960, 1920};
  EXPECT_EQ(Departures(queue), expected);
}

// A forwarder that always wakes a little after the deadline, with notes
// that nearly fill the cable (0.96 ms each, one a millisecond): the
// lateness is not added to the events behind, so the stream keeps up.
TEST(ThruQueueTest, LateWakeUpsDoNotAddUpOverAStreamThatFitsTheCable) {
  constexpr long long kLate = 140, kApart = 1000;
  ThruQueue queue(40ms);
  long long now = 0, worst = 0;
  for (int i = 0; i < 3000; ++i) {
    const long long arrived = i * kApart;
    queue.Offer(kNote, Micros{arrived});
    while (auto due = queue.Deadline()) {
      // The clock never runs backwards, and a wake-up is late from the due time or from the
      // arrival, whichever is later.
      now = std::max(now, std::max<long long>(due->count(), arrived) + kLate);
      std::vector<Bytes> out;
      queue.TakeDue(Micros{now}, out);
      ASSERT_EQ(out.size(), 1u);
      worst = std::max(worst, now - arrived);
    }
  }
  // If the next due time counted from the late take, the second note would be due at 140 + 960 =
  // 1100 and leave at 1240, and the third at 2340, already 340 late.
  EXPECT_LE(worst, 2 * kLate);
}

TEST(ThruQueueTest, IntervalZeroForwardsEverythingAtOnce) {
  ThruQueue queue(0us);
  for (const Bytes& event : {Sysex(100), Sysex(100), kNote}) queue.Offer(event);
  std::vector<Bytes> out;
  // Even cable time is waived here: 100 bytes would otherwise hold the next event back for 32 ms.
  queue.TakeDue(0us, out);
  EXPECT_EQ(out.size(), 3u);
}

TEST(ThruQueueTest, TheBoundIsInBytesAndAnOversizedEventStillGetsThrough) {
  ThruQueue queue(40ms, 100);
  EXPECT_TRUE(queue.Fits(500));  // empty: it has to get through
  queue.Offer(Sysex(60));
  EXPECT_TRUE(queue.Fits(40));
  EXPECT_FALSE(queue.Fits(41));
  queue.Offer(Sysex(40));
  EXPECT_EQ(queue.heldBytes(), 100u);
  std::vector<Bytes> out;
  queue.TakeDue(0us, out);
  EXPECT_EQ(queue.heldBytes(), 40u);
  EXPECT_TRUE(queue.Fits(60));
}

TEST(ThruQueueTest, ARandomStreamKeepsItsOrderAndEverySysexGap) {
  // The fixed seed and plain remainders give the same stream on each run, so a failure can be
  // repeated.
  std::mt19937 random(25);
  ThruQueue queue(40ms, 4096);
  std::vector<Bytes> offered, taken;
  std::vector<std::pair<long long, Bytes>> departures;
  long long now = 0;
  int tag = 0;
  while (offered.size() < 2000) {
    now += static_cast<long long>(random() % 3000);
    const bool sysex = random() % 4 == 0;
    Bytes event = sysex ? Sysex(5 + random() % 200) : Bytes{0x90, static_cast<std::uint8_t>(tag % 128), 1};
    // The running tag makes neighbours differ, so a swap shows in the comparison. Index 1 never
    // hits the F7, as the shortest message has 5 bytes.
    event[1] = static_cast<std::uint8_t>(tag++ % 128);
    if (queue.Fits(event.size())) {
      queue.Offer(event, Micros{now});
      offered.push_back(event);
    }
    std::vector<Bytes> out;
    queue.TakeDue(Micros{now}, out);
    for (Bytes& e : out) departures.emplace_back(now, std::move(e));
    // Holds without exception, since an event has at most 204 bytes and cannot use the pass for
    // oversized ones.
    EXPECT_LE(queue.heldBytes(), 4096u);
  }
  while (auto due = queue.Deadline()) {
    std::vector<Bytes> out;
    queue.TakeDue(*due, out);
    for (Bytes& e : out) departures.emplace_back(due->count(), std::move(e));
  }
  for (auto& [at, e] : departures) taken.push_back(e);
  EXPECT_EQ(taken, offered);
  std::optional<long long> lastSysexEnd;
  for (const auto& [at, e] : departures) {
    if (e[0] != 0xF0) continue;
    if (lastSysexEnd) {
      EXPECT_GE(at - *lastSysexEnd, 40000);
    }
    // The end counts from when the message was really taken, not from when it was due, so a late
    // take must push the next one back too.
    lastSysexEnd = at + CableTime(e.size()).count();
  }
}

}  // namespace
}  // namespace glowpad::monitor
