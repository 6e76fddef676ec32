// SPDX-License-Identifier: MIT
#include "monitor/capture_format.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "sysex/song_reader.h"

namespace glowpad::monitor {
namespace {

using sysex::Bytes;

// Builds capture files in memory and reads them back, to check that a recording holds each SysEx
// at its time of arrival and can be read after an interrupted write. MidiCapture supplies the
// start, event and end bytes, and its track length is patched into the header as the recording
// grows. ReadBack then runs the result through SongReader and gathers messages, ticks and the
// reader's error.
const Bytes kHello{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x6C, 0xF7};
const Bytes kHi{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x49, 0x4F, 0xF7};

// Overwrites the length field in place, so the file must already hold the bytes from Start().
void PatchLength(Bytes& file, const MidiCapture& capture) {
  const auto length = capture.TrackLength();
  std::copy(length.begin(), length.end(), file.begin() + MidiCapture::kTrackLengthOffset);
}

struct Read {
  std::vector<std::pair<std::uint64_t, Bytes>> sysex;  // tick, message
  std::string error;
};

// The reader's event data leaves out the F0, so it is put back in front to compare with the
// original message. Events other than F0 are skipped.
Read ReadBack(const Bytes& file) {
  Read read;
  sysex::SongReader reader(file);
  while (auto item = reader.Next()) {
    const auto* event = std::get_if<sysex::SongEvent>(&*item);
    if (!event || event->status != 0xF0) continue;
    Bytes message{0xF0};
    message.insert(message.end(), event->data.begin(), event->data.end());
    read.sysex.emplace_back(event->tick, message);
  }
  read.error = reader.error();
  return read;
}

TEST(MidiCaptureTest, TheSongHoldsEachMessageAtItsTimeOfArrival) {
  MidiCapture capture;
  Bytes file = capture.Start();
  for (const auto& [ms, message] : {std::pair{Millis{0}, kHello}, std::pair{Millis{750}, kHi}}) {
    const Bytes event = capture.Event(ms, message);
    // The new length goes in before the event's bytes, so a file cut in between claims more than
    // it holds.
    PatchLength(file, capture);
    file.insert(file.end(), event.begin(), event.end());
  }
  const Bytes end = capture.End();
  file.insert(file.end(), end.begin(), end.end());
  PatchLength(file, capture);
  const Read read = ReadBack(file);
  EXPECT_EQ(read.error, "");
  const std::vector<std::pair<std::uint64_t, Bytes>> expected{{0, kHello}, {750, kHi}};
  EXPECT_EQ(read.sysex, expected);
}

// A run killed anywhere while the second message is written: the first is
// whole, and the reader says the track ends early.
TEST(MidiCaptureTest, AFileCutWhileAMessageIsWrittenKeepsTheOnesBeforeAndSaysItEndsEarly) {
  MidiCapture capture;
  Bytes file = capture.Start();
  const Bytes first = capture.Event(Millis{0}, kHello);
  PatchLength(file, capture);
  file.insert(file.end(), first.begin(), first.end());
  const Bytes second = capture.Event(Millis{40}, kHi);
  PatchLength(file, capture);
  // Stops one byte short of the whole message. With 0 bytes written the reader must already report
  // an error, as the length counts the second event.
  for (std::size_t written = 0; written < second.size(); ++written) {
    Bytes cut = file;
    cut.insert(cut.end(), second.begin(), second.begin() + static_cast<std::ptrdiff_t>(written));
    const Read read = ReadBack(cut);
    ASSERT_FALSE(read.sysex.empty()) << written;
    EXPECT_EQ(read.sysex.front(), (std::pair<std::uint64_t, Bytes>{0, kHello})) << written;
    EXPECT_NE(read.error, "") << written << " bytes of the second message written";
  }
}

}  // namespace
}  // namespace glowpad::monitor
