// SPDX-License-Identifier: MIT
// Any bytes as a Standard MIDI File, through the streaming reader, the pull
// reader and the --show report. Aborts when an item lies outside the input or
// out of order, when feeding the file in pieces reads anything else than
// feeding it whole, when the pull reader finds other track starts, events or
// faults than the streaming reader, or when the report's verdict is not that
// of the reading.
//
// Data: [piece size][the file's bytes].
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "fuzz_checks.h"
#include "sysex/midi_file_reader.h"
#include "sysex/show_report.h"
#include "sysex/song_reader.h"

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

// The pull reader's items in the streaming reader's form, ticks only.
void CheckPullReader(std::span<const std::uint8_t> file, const MidiReading& whole) {
  std::vector<MidiItem> streamed;
  for (const MidiItem& item : whole.items) {
    if (const auto* event = std::get_if<MidiEvent>(&item)) {
      MidiEvent ticksOnly = *event;
      ticksOnly.at.seconds = 0;
      streamed.push_back(std::move(ticksOnly));
    } else if (std::holds_alternative<TrackStart>(item)) {
      streamed.push_back(item);
    }
  }
  std::vector<MidiItem> pulled;
  SongReader reader(file);
  while (const std::optional<SongItem> item = reader.Next()) {
    if (const auto* start = std::get_if<TrackStart>(&*item)) {
      pulled.push_back(*start);
      continue;
    }
    const auto& event = std::get<SongEvent>(*item);
    MidiEvent same;
    static_cast<EventPlace&>(same) = event;
    same.at.tick = event.tick;
    same.dataSize = event.data.size();
    same.data.assign(event.data.begin(), event.data.begin() + std::min(event.data.size(), kEventHeadBytes));
    pulled.push_back(std::move(same));
  }
  Require(pulled == streamed, "the pull reader reads other events than the streaming reader");
  Require(reader.error() == whole.error, "the pull reader finds another fault than the streaming reader");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  const MidiReading whole = ReadMidiFile({file});
  CheckOrder(whole, file.size());
  CheckPullReader(file, whole);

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
