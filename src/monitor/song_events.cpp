// SPDX-License-Identifier: MIT
#include "monitor/song_events.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "sysex/midi_file.h"
#include "sysex/song_clock.h"
#include "sysex/song_reader.h"

namespace glowpad::monitor {
namespace {

// Turns a song's bytes into timed port events. The reader's events are collected with their ticks
// and put in tick order, then gone through twice: once to give the clock its tempo changes, once
// to ask it for times and feed the bytes to a joiner that fills the result. A read error or an
// unusable division returns early with no events.
struct Timed {
  std::uint64_t tick;
  std::size_t order;  // in the file
  sysex::SongEvent event;
};

}  // namespace

SongEvents EventsOfSong(std::span<const std::uint8_t> song) {
  SongEvents result;
  sysex::SongReader reader(song);
  std::vector<Timed> timed;
  while (const std::optional<sysex::SongItem> item = reader.Next()) {
    if (const auto* event = std::get_if<sysex::SongEvent>(&*item)) timed.push_back({event->tick, timed.size(), *event});
  }
  if (!reader.error().empty()) {
    result.error = reader.error();
    return result;
  }
  if (!reader.header() || !sysex::UsableDivision(reader.header()->division)) {
    result.error = "the song's header gives no usable time division";
    return result;
  }
  // Every track's events in song order; the tempo changes first make the clock.
  std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.tick < b.tick; });
  sysex::SongClock clock(reader.header()->division);
  for (const Timed& t : timed) {
    if (auto tempo = sysex::TempoOf(t.event.status, t.event.metaType, t.event.data)) clock.SetTempo(t.tick, *tempo);
  }
  EventJoiner joiner;
  sysex::Bytes bytes;
  for (const Timed& t : timed) {
    // Microseconds are rounded to the nearest millisecond, halves upwards: 1500 becomes 2 ms.
    const auto at = std::chrono::milliseconds(std::llround(clock.MicrosecondsAt(t.tick) / 1000.0));
    const std::uint8_t status = t.event.status;
    bytes.clear();
    // Meta events stay inside the file; the tempo changes among them have already gone into the
    // clock.
    if (status == sysex::kMetaEvent) continue;
    if (status != 0xF7) bytes.push_back(status);  // an F7 event holds raw bytes
    bytes.insert(bytes.end(), t.event.data.begin(), t.event.data.end());
    joiner.Feed(bytes, at, result.events);
  }
  return result;
}

}  // namespace glowpad::monitor
