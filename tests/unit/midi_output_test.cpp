// SPDX-License-Identifier: MIT
// What every MIDI output shares, on the recording output: messages in order,
// a destination that disappears and comes back, each change told once to the
// handler from any thread, and the status line's text.
#include "recording_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "midi/midi_ports.h"

namespace glowpad::midi {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(MidiOutputTest, KeepsMessagesInOrderUntilTheDestinationGoes) {
  RecordingOutput output("MT-32");
  const Bytes first = {0xF0, 0x41, 0xF7};
  const Bytes second = {0xF0, 0x42, 0xF7};
  EXPECT_TRUE(output.Send(first));
  EXPECT_TRUE(output.Send(second));
  EXPECT_FALSE(output.Lost());
  output.Disappear();
  EXPECT_TRUE(output.Lost());
  EXPECT_FALSE(output.Send(first));
  EXPECT_EQ(output.Sent(), (std::vector<Bytes>{first, second}));
}

TEST(MidiOutputTest, LossIsToldOnceWhenTheHandlerIsSetBeforeOrAfter) {
  for (bool handlerFirst : {true, false}) {
    SCOPED_TRACE(handlerFirst ? "handler set before the loss" : "handler set after the loss");
    RecordingOutput output("MT-32");
    int told = 0;
    if (handlerFirst) output.SetChangeHandler([&] { ++told; });
    output.Disappear();
    if (!handlerFirst) output.SetChangeHandler([&] { ++told; });
    output.Disappear();
    EXPECT_EQ(told, 1);
  }
}

TEST(MidiOutputTest, LossFromAnotherThreadIsToldExactlyOnce) {
  // The library thread that notices the loss races the program setting its
  // handler; whichever comes first, the handler runs once.
  for (int round = 0; round < 200; ++round) {
    RecordingOutput output("MT-32");
    std::atomic<int> told{0};
    std::thread library([&] { output.Disappear(); });
    output.SetChangeHandler([&] { ++told; });
    library.join();
    ASSERT_EQ(told.load(), 1) << "round " << round;
  }
}

TEST(MidiOutputTest, EachChangeIsToldOnceAndAReturnedPortTakesMessages) {
  RecordingOutput output("MT-32");
  std::vector<bool> told;  // Lost() as the handler saw it
  output.SetChangeHandler([&] { told.push_back(output.Lost()); });
  EXPECT_TRUE(told.empty());
  output.Reappear();
  output.Disappear();
  output.Disappear();
  EXPECT_FALSE(output.Send(Bytes{0xF0, 0xF7}));
  output.Reappear();
  output.Reappear();
  EXPECT_TRUE(output.Send(Bytes{0xF0, 0xF7}));
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  EXPECT_EQ(output.Sent(), (std::vector<Bytes>{{0xF0, 0xF7}}));

  output.SetChangeHandler({});
  output.Disappear();
  EXPECT_EQ(told.size(), 2u);
}

TEST(MidiOutputTest, StatusTextNamesThePortAndItsLoss) {
  RecordingOutput output("Munt MT-32");
  EXPECT_EQ(MidiStatusText(output), "MIDI: Munt MT-32");
  output.Disappear();
  EXPECT_EQ(MidiStatusText(output), "MIDI: Munt MT-32 is gone");
  output.Reappear();
  EXPECT_EQ(MidiStatusText(output), "MIDI: Munt MT-32");
}

}  // namespace
}  // namespace glowpad::midi
