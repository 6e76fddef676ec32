// SPDX-License-Identifier: MIT
// Any bytes as a Standard MIDI File, through the streaming reader and the
// --show report. Aborts when an item lies outside the input or out of order,
// when feeding the file in pieces reads anything else than feeding it whole,
// or when the report's verdict is not that of the reading.
//
// Data: [piece size][the file's bytes].
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "fuzz_checks.h"
#include "sysex/midi_file.h"
#include "sysex/show_report.h"

namespace {

using namespace glowpad::sysex;

void Require(bool condition, const char* what) { glowpad::fuzz::Require(condition, "fuzz_midi_reader", what); }

// Per track, events come in file order and song time never goes back.
void CheckOrder(const MidiReading& reading, std::uint64_t size) {
  std::size_t track = 0;
  std::uint64_t lastEnd = 0;
  SongTime last;
  for (const MidiItem& item : reading.items) {
    if (const auto* start = std::get_if<TrackStart>(&item)) {
      Require(start->offset >= lastEnd && start->offset + 8 <= size, "a track chunk outside the file");
      Require(start->track == track || (track == 0 && start->track == 0) || start->track == track + 1,
              "track numbers out of order");
      track = start->track;
      lastEnd = start->offset + 8;
      last = {};
    } else if (const auto* event = std::get_if<MidiEvent>(&item)) {
      Require(event->track == track, "an event of another track");
      Require(event->offset == lastEnd && event->offset < event->bodyOffset && event->bodyOffset < event->end &&
                  event->end <= size,
              "an event's bytes out of place");
      Require(event->at.tick >= last.tick && event->at.seconds >= last.seconds && std::isfinite(event->at.seconds),
              "song time goes back");
      Require(event->data.size() <= kEventHeadBytes && event->data.size() <= event->dataSize, "event head size");
      lastEnd = event->end;
      last = event->at;
    } else if (const auto* sysex = std::get_if<MidiSysex>(&item)) {
      Require(sysex->message.end <= size && sysex->message.start < sysex->message.end, "a message outside the file");
      Require(sysex->message.head.size() <= kHeadBytes, "message head size");
    } else {
      const auto& junk = std::get<MidiJunk>(item).junk;
      Require(junk.start < junk.end && junk.end <= size, "junk outside the file");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  const MidiReading whole = ReadMidiFile({file});
  CheckOrder(whole, file.size());

  const std::vector<std::span<const std::uint8_t>> pieces = glowpad::fuzz::Pieces(file, data[0]);
  const MidiReading pieced = ReadMidiFile(pieces);
  Require(pieced.items == whole.items && pieced.error == whole.error, "pieces read otherwise than the whole");

  bool allValid = whole.error.empty();
  for (const MidiItem& item : whole.items) {
    if (const auto* sysex = std::get_if<MidiSysex>(&item)) allValid = allValid && sysex->message.Valid();
  }
  ShowReport report("fuzz.mid");
  for (std::span<const std::uint8_t> piece : pieces) report.Feed(piece);
  Require(!report.Finish().empty(), "an empty report");
  Require(report.valid() == allValid, "the report's verdict is not the reading's");
  return 0;
}
