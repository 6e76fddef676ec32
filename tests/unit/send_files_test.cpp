// SPDX-License-Identifier: MIT
// --send without a port: the messages a file gives (raw or a Standard MIDI
// File, by its content), the checks that stop the run before anything goes
// out, the pacing of SendMessages on a clock the test keeps, and the
// progress line.
#include "cli/send_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cli/batch_mode.h"
#include "recording_output.h"
#include "song_bytes.h"
#include "sysex/file_messages.h"
#include "sysex/midi_file_writer.h"

namespace glowpad::cli {
namespace {

using namespace std::chrono_literals;
using sysex::Bytes;
using sysex::Join;
using sysex::kHello;
using sysex::kHi;

const Bytes kBadChecksum{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x49, 0x4E, 0xF7};  // 4F is right

// A Standard MIDI File whose one message comes in two packets: an F0 event
// without its F7, and an F7 event that continues it.
Bytes SongWithPackets() {
  const Bytes events = Join({{0x00, 0xF0, 0x04, 0x41, 0x10, 0x16, 0x12},
                             {0x10, 0xF7, 0x07, 0x20, 0x00, 0x00, 0x48, 0x49, 0x4F, 0xF7},
                             sysex::kEndOfTrack});
  return Join({sysex::Header(0, 1, 96), sysex::Track(events)});
}

TEST(SendFiles, FilesGiveTheirMessagesWholeByTheirContent) {
  const struct {
    const char* what;
    std::string name;
    Bytes bytes;
    std::vector<Bytes> messages;
  } cases[] = {
      {"a raw file", "two.syx", Join({kHello, kHi}), {kHello, kHi}},
      {"bytes between the messages are left out", "junk.syx", Join({{0x90, 0x40}, kHello, {0x00}, kHi}), {kHello, kHi}},
      {"a Standard MIDI File", "titles.mid", sysex::SysexSequenceFile({kHi, kHello}, 40), {kHi, kHello}},
      {"a Standard MIDI File named .syx", "titles.syx", sysex::SysexSequenceFile({kHello}, 40), {kHello}},
      {"raw bytes named .mid", "raw.mid", kHi, {kHi}},
      {"a message in packets", "packets.mid", SongWithPackets(), {kHi}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Bytes> messages = {kHi};  // what earlier files gave
    EXPECT_EQ(TakeMessagesToSend(c.name, c.bytes, false, messages), "");
    std::vector<Bytes> expected = {kHi};
    expected.insert(expected.end(), c.messages.begin(), c.messages.end());
    EXPECT_EQ(messages, expected);
  }
}

// What stops the run names the file, the message and the reason, and adds
// nothing; -f sends the messages as they are.
TEST(SendFiles, AMessageThatIsNotValidStopsTheRunUnlessForced) {
  const Bytes cut{0xF0, 0x41, 0x10, 0x16};
  Bytes highByte = sysex::SysexSequenceFile({kHi}, 40);
  highByte[highByte.size() - 8] = 0x80;  // the first text byte of HI
  const std::string nothingSent = "; nothing sent (--force sends the messages as they are)";
  const struct {
    const char* what;
    Bytes bytes;
    std::string error;
    std::vector<Bytes> forced;  // what -f sends
  } cases[] = {
      {"a bad checksum",
       Join({kHello, kBadChecksum}),
       "f.syx, message 2: checksum bad (expected 4F)" + nothingSent,
       {kHello, kBadChecksum}},
      {"a message cut by the next",
       Join({cut, kHi}),
       "f.syx, message 1: missing F7: the F0 at byte 4 starts another message" + nothingSent,
       {cut, kHi}},
      {"a message cut by the file's end",
       Join({kHi, cut}),
       "f.syx, message 2: missing F7: the file ends first" + nothingSent,
       {kHi, cut}},
      {"a data byte above 7Fh in a MIDI file",
       highByte,
       "f.syx, message 1: the data byte 80h at byte " + std::to_string(highByte.size() - 8) + " is above 7Fh" +
           nothingSent,
       {Join({Bytes(kHi.begin(), kHi.begin() + 8), {0x80, 0x49, 0x4F, 0xF7}})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Bytes> messages;
    EXPECT_EQ(TakeMessagesToSend("f.syx", c.bytes, false, messages), c.error);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(TakeMessagesToSend("f.syx", c.bytes, true, messages), "");
    EXPECT_EQ(messages, c.forced);
  }
}

TEST(SendFiles, AFileWithNothingToSendStopsTheRunEvenForced) {
  const struct {
    const char* what;
    Bytes bytes;
    std::string error;
  } cases[] = {
      {"an empty file", {}, "f holds no System Exclusive message; nothing sent"},
      {"bytes that are no message", {0x90, 0x40, 0x7F}, "f holds no System Exclusive message; nothing sent"},
      {"a MIDI file without System Exclusive events", Join({sysex::Header(0, 1, 96), sysex::Track(sysex::kEndOfTrack)}),
       "f holds no System Exclusive message; nothing sent"},
      {"a MIDI file cut short", Join({sysex::Header(0, 2, 96), sysex::Track(sysex::kEndOfTrack)}),
       "f cannot be read as a MIDI file: the file ends after 1 of its 2 tracks; nothing sent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool force : {false, true}) {
      std::vector<Bytes> messages;
      EXPECT_EQ(TakeMessagesToSend("f", c.bytes, force, messages), c.error);
      EXPECT_TRUE(messages.empty());
    }
  }
}

TEST(SendFiles, AStandardMidiFileIsKnownByItsFirstFourBytes) {
  EXPECT_TRUE(sysex::IsStandardMidiFile(sysex::Header(0, 1, 96)));
  EXPECT_TRUE(sysex::IsStandardMidiFile(Bytes{'M', 'T', 'h', 'd'}));
  EXPECT_FALSE(sysex::IsStandardMidiFile(Bytes{'M', 'T', 'h'}));
  EXPECT_FALSE(sysex::IsStandardMidiFile(Bytes{'m', 'T', 'h', 'd', 0, 0, 0, 6}));
  EXPECT_FALSE(sysex::IsStandardMidiFile(kHello));
  EXPECT_FALSE(sysex::IsStandardMidiFile(Bytes{}));
}

// A clock that only moves when the run sleeps.
class TestClock {
 public:
  SendClock Clock() {
    return {[this] { return now_; },
            [this](std::chrono::steady_clock::time_point until) { now_ = std::max(now_, until); }};
  }
  double Seconds() const { return std::chrono::duration<double>(now_.time_since_epoch()).count(); }

 private:
  std::chrono::steady_clock::time_point now_{};
};

// The program's pacing is what a port that hands each message on at once
// (the ALSA sequencer's direct events) sees: each message at least the
// interval after the one before, and never sooner than the wire time of the
// one before; the run ends a gap after the last.
TEST(SendFiles, MessagesGoOutTheIntervalOrTheirWireTimeApart) {
  const Bytes thirty = sysex::DisplayMessage(sysex::PaddedToDisplay("PADDED"));
  ASSERT_EQ(thirty.size(), 30u);
  const struct {
    const char* what;
    std::chrono::milliseconds interval;
    std::vector<Bytes> messages;
    std::vector<double> sentAt;
    double endsAt;
  } cases[] = {
      {"40 ms", 40ms, {kHello, kHi, thirty}, {0.0, 0.040, 0.080}, 0.120},
      {"0 ms: 30 bytes take 9.6 ms, 12 bytes 3.84 ms",
       0ms,
       {thirty, thirty, kHi, kHi},
       {0.0, 0.0096, 0.0192, 0.02304},
       0.02688},
      {"5 ms: more than 12 bytes take, less than 30 do", 5ms, {kHi, thirty, kHi}, {0.0, 0.005, 0.0146}, 0.0196},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestClock clock;
    midi::RecordingOutput output("Munt MT-32");
    output.StampWith([&] { return clock.Seconds(); });
    std::vector<std::size_t> told;
    EXPECT_EQ(SendMessages(output, c.messages, c.interval, clock.Clock(), [&](std::size_t n) { told.push_back(n); }),
              "");
    EXPECT_EQ(output.Sent(), c.messages);
    ASSERT_EQ(output.SentTimes().size(), c.sentAt.size());
    for (std::size_t i = 0; i < c.sentAt.size(); ++i) EXPECT_NEAR(output.SentTimes()[i], c.sentAt[i], 1e-9) << i;
    EXPECT_NEAR(clock.Seconds(), c.endsAt, 1e-9);
    std::vector<std::size_t> counts(c.messages.size());
    for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = i + 1;
    EXPECT_EQ(told, counts);
  }
}

TEST(SendFiles, APortThatGoesEndsTheRunWithTheCount) {
  TestClock clock;
  midi::RecordingOutput output("Munt MT-32");
  output.StampWith([&] { return clock.Seconds(); });
  const auto goAfterTwo = [&](std::size_t sent) {
    if (sent == 2) output.Disappear();
  };
  EXPECT_EQ(SendMessages(output, {kHello, kHi, kHello}, 40ms, clock.Clock(), goAfterTwo),
            "Munt MT-32 is gone (2 of 3 delivered to the port)");
  EXPECT_EQ(output.Sent(), (std::vector<Bytes>{kHello, kHi}));
}

// An output that keeps what it is handed in a buffer of its own until the
// test lets a message through, as the JACK output does until a period.
class BufferedOutput final : public midi::MidiOutput {
 public:
  BufferedOutput() : MidiOutput("midi-monitor:input") {}
  bool Send(std::span<const std::uint8_t>) override {
    if (Lost()) return false;
    ++waiting_;
    return true;
  }
  bool WaitUntilSent(std::chrono::milliseconds) override { return waiting_ == 0; }
  void LetOneThrough() {
    --waiting_;
    CountDelivered();
  }
  void Go() { MarkLost(); }

 private:
  std::size_t waiting_ = 0;
};

// The count names the messages that reached the port in this run, not those
// handed to the output.
TEST(SendFiles, TheCountIsWhatReachedThePortInThisRun) {
  TestClock clock;
  BufferedOutput buffered;
  const auto throughOneThenGone = [&](std::size_t handed) {
    if (handed == 1) buffered.LetOneThrough();
    if (handed == 3) buffered.Go();
  };
  EXPECT_EQ(SendMessages(buffered, {kHello, kHi, kHello}, 40ms, clock.Clock(), throughOneThenGone),
            "midi-monitor:input is gone (1 of 3 delivered to the port)");

  midi::RecordingOutput output("Munt MT-32");
  EXPECT_EQ(SendMessages(output, {kHello, kHi}, 40ms, clock.Clock()), "");
  const auto goAfterOne = [&](std::size_t sent) {
    if (sent == 1) output.Disappear();
  };
  EXPECT_EQ(SendMessages(output, {kHello, kHi, kHello}, 40ms, clock.Clock(), goAfterOne),
            "Munt MT-32 is gone (1 of 3 delivered to the port)");
}

// The progress line on a terminal: nothing in the first second, then at most
// every 100 ms and for the last message, ended with the run.
TEST(SendFiles, ProgressShowsOnlyForARunOfMoreThanASecond) {
  using Clock = SendProgress::Clock;
  const Clock::time_point start{};
  SendProgress progress(800, start);
  EXPECT_EQ(progress.Update(1, start), "");
  EXPECT_EQ(progress.Update(24, start + 999ms), "");
  EXPECT_EQ(progress.End(24), "");
  EXPECT_EQ(progress.Update(25, start + 1000ms), "\rsent 25 of 800");
  EXPECT_EQ(progress.Update(26, start + 1040ms), "");
  EXPECT_EQ(progress.Update(28, start + 1100ms), "\rsent 28 of 800");
  EXPECT_EQ(progress.Update(800, start + 1101ms), "\rsent 800 of 800");
  EXPECT_EQ(progress.End(800), "\rsent 800 of 800\n");

  SendProgress quick(3, start);
  EXPECT_EQ(quick.Update(3, start + 200ms), "");
  EXPECT_EQ(quick.End(3), "");
}

}  // namespace
}  // namespace glowpad::cli
