// SPDX-License-Identifier: MIT
// Any bytes as the song of --into. Aborts when a song that reads well is
// refused; when a result does not read back; when a SysEx of the song does
// not survive whole in it (every message of the first track but the display
// messages it says it replaced, with the same bytes at the same tick, and
// the new messages in order among them); when new messages are closer than
// the interval in song time; when any other event of any track is not the
// song's own, with the same bytes (its status byte written out) at the same
// tick, in the same order (only the end of the first track may come later,
// after new messages); when anything outside the first track changed; or when
// the result grew more than the new events account for.
//
// Data: [which messages: first in the high four bits, count in the low][interval][the song's bytes].
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "fuzz_checks.h"
#include "sysex/midi_file.h"
#include "sysex/midi_file_reader.h"
#include "sysex/song_insertion.h"

namespace {

using namespace glowpad::sysex;

void Require(bool condition, const char* what) { glowpad::fuzz::Require(condition, "fuzz_song_insertion", what); }

// An event other than a SysEx event of the first track (those are checked as
// messages): where it is in song time and every byte of it.
struct OtherEvent {
  std::size_t track = 0;
  std::uint64_t tick = 0;
  bool endOfTrack = false;
  Bytes bytes;  // from its status byte, given even where running status left it out
};

struct Reading {
  std::optional<TrackStart> firstTrack;
  std::vector<MidiSysex> firstTrackSysex;
  std::vector<OtherEvent> otherEvents;
  std::string error;
};

bool IsSysexEvent(const MidiEvent& event) {
  return event.status == kStartOfExclusive || event.status == kEndOfExclusive;
}

Reading Read(std::span<const std::uint8_t> file) {
  MidiReading whole = ReadMidiFile({file});
  Reading reading;
  for (MidiItem& item : whole.items) {
    if (auto* start = std::get_if<TrackStart>(&item); start && start->track == 0) reading.firstTrack = *start;
    if (auto* sysex = std::get_if<MidiSysex>(&item); sysex && sysex->track == 0) {
      reading.firstTrackSysex.push_back(std::move(*sysex));
    }
    auto* event = std::get_if<MidiEvent>(&item);
    if (event && !(event->track == 0 && IsSysexEvent(*event)) && event->end <= file.size()) {
      OtherEvent other{event->track, event->at.tick, event->IsEndOfTrack(), {}};
      if (event->runningStatus) other.bytes.push_back(event->status);
      other.bytes.insert(other.bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(event->bodyOffset),
                         file.begin() + static_cast<std::ptrdiff_t>(event->end));
      reading.otherEvents.push_back(std::move(other));
    }
  }
  reading.error = whole.error;
  return reading;
}

// The song's own events, in order, each with its bytes and tick; the first
// track's end may come later, after new messages put past its last event.
bool SameOtherEvents(const std::vector<OtherEvent>& before, const std::vector<OtherEvent>& after) {
  if (before.size() != after.size()) return false;
  for (std::size_t i = 0; i < before.size(); ++i) {
    const OtherEvent& a = before[i];
    const OtherEvent& b = after[i];
    if (a.track != b.track || a.endOfTrack != b.endOfTrack || a.bytes != b.bytes) return false;
    if (a.tick != b.tick && !(a.track == 0 && a.endOfTrack && b.tick > a.tick)) return false;
  }
  return true;
}

bool Complete(const ParsedMessage& message) { return message.ending == MessageEnd::kEndOfExclusive; }

// The same message of the song: its bytes at its tick. One that was cut
// before its F7 may be cut by a new message instead (before the end of the
// track), but keeps every byte it had.
bool Survives(const MidiSysex& before, const MidiSysex& after) {
  const ParsedMessage& a = before.message;
  const ParsedMessage& b = after.message;
  if (before.at.tick != after.at.tick || a.size != b.size || a.head != b.head || a.tail != b.tail) return false;
  return Complete(a)
             ? Complete(b) && a.checksum == b.checksum && a.highByteOffset.has_value() == b.highByteOffset.has_value()
             : !Complete(b);
}

// The models whose display messages a run writes: those it may replace.
std::vector<Model> ModelsOf(const std::vector<Bytes>& messages) {
  std::vector<Model> models;
  for (const Bytes& message : messages) {
    if (const DisplayRow* row = DisplayRowOfMessage(message)) models.push_back(row->model);
  }
  return models;
}

bool Replaceable(const MidiSysex& sysex, const std::vector<Model>& models) {
  const DisplayRow* row = sysex.message.Row();
  return row != nullptr && std::find(models.begin(), models.end(), row->model) != models.end() &&
         Complete(sysex.message) && !sysex.message.highByteOffset;
}

// Whether `after` is `before` with some replaceable messages left out and
// `added` put in, in order. A state is (messages of `before` passed, new ones
// placed), with where in `after` the placed ones are.
bool Interleaves(const std::vector<MidiSysex>& before, const std::vector<Bytes>& added,
                 const std::vector<MidiSysex>& after, std::vector<std::size_t>* newAt) {
  const std::vector<Model> models = ModelsOf(added);
  const auto replaceable = [&](const MidiSysex& sysex) { return Replaceable(sysex, models); };
  using State = std::pair<std::size_t, std::size_t>;
  std::map<State, std::vector<std::size_t>> states{{{0, 0}, {}}};
  for (std::size_t j = 0; j < after.size(); ++j) {
    std::map<State, std::vector<std::size_t>> next;
    for (const auto& [state, placedAt] : states) {
      const auto [passed, placed] = state;
      if (placed < added.size() && after[j].message.head == added[placed] && Complete(after[j].message)) {
        std::vector<std::size_t> more = placedAt;
        more.push_back(j);
        next.emplace(State{passed, placed + 1}, std::move(more));
      }
      for (std::size_t i = passed; i < before.size(); ++i) {
        if (Survives(before[i], after[j])) next.emplace(State{i + 1, placed}, placedAt);
        if (!replaceable(before[i])) break;
      }
    }
    states = std::move(next);
  }
  for (const auto& [state, placedAt] : states) {
    const auto [passed, placed] = state;
    if (placed == added.size() &&
        std::all_of(before.begin() + static_cast<std::ptrdiff_t>(passed), before.end(), replaceable)) {
      *newAt = placedAt;
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // MT-32 titles, an SC-55 and an XG one: a run writes a few in a row, from
  // any of them, so that some write one model and keep the others' titles.
  const std::vector<Bytes> choices = {DisplayMessage("HELLO"),
                                      DisplayMessage(PaddedToDisplay("HI")),
                                      DisplayMessage(""),
                                      DisplayMessage("~\\", 0x11),
                                      Message("GS", {.model = Model::kSc55}).bytes(),
                                      Message("XG", {.deviceId = 0x13, .model = Model::kXg}).bytes()};
  const std::size_t first = (data[0] >> 4) % choices.size();
  const std::size_t count = (data[0] & 0x0F) % (choices.size() - first) + 1;
  const std::vector<Bytes> messages(choices.begin() + static_cast<std::ptrdiff_t>(first),
                                    choices.begin() + static_cast<std::ptrdiff_t>(first + count));
  const unsigned intervalMs = data[1] * 8u;
  const std::span<const std::uint8_t> song(data + 2, size - 2);

  const SongInsertion result = AddMessagesToSong(song, messages, intervalMs);
  const Reading before = Read(song);
  if (!result.error.empty()) {
    Require(result.song.empty(), "a refusal with a song");
    Require(!before.error.empty() || !before.firstTrack, "a song that reads well was refused");
    return 0;
  }
  Require(before.error.empty() && before.firstTrack, "a song that does not read was taken");

  const Reading after = Read(result.song);
  Require(after.error.empty(), "the result does not read back");
  Require(after.firstTrack && after.firstTrack->offset == before.firstTrack->offset, "the first track moved");
  Require(after.firstTrackSysex.size() + result.replaced == before.firstTrackSysex.size() + messages.size(),
          "the messages of the first track do not add up");
  Require(SameOtherEvents(before.otherEvents, after.otherEvents),
          "an event of the song other than its first track's SysEx changed, moved or went missing");
  std::vector<std::size_t> newAt;
  Require(Interleaves(before.firstTrackSysex, messages, after.firstTrackSysex, &newAt),
          "a SysEx of the song did not survive whole, or the new messages are not in order among them");
  for (std::size_t k = 1; k < newAt.size(); ++k) {
    const MidiSysex& earlier = after.firstTrackSysex[newAt[k - 1]];
    const MidiSysex& later = after.firstTrackSysex[newAt[k]];
    // A delta time reaches 0FFFFFFFh ticks; only at absurd tempos is that less.
    if (later.at.tick - earlier.at.tick >= kLargestVariableLength) continue;
    Require(later.at.seconds - earlier.at.seconds >= intervalMs / 1000.0 - 1e-6, "new messages closer than -i");
  }

  std::size_t added = 0;
  for (const Bytes& message : messages) added += message.size() + 2 * 4 + 1;  // event, two delta times, status
  Require(result.song.size() <= song.size() + added, "the result grew more than its new events");
  const std::int64_t growth = static_cast<std::int64_t>(result.song.size()) - static_cast<std::int64_t>(song.size());
  Require(static_cast<std::int64_t>(after.firstTrack->length) == before.firstTrack->length + growth,
          "the track length does not match");
  const std::size_t restBefore = before.firstTrack->offset + 8 + before.firstTrack->length;
  if (restBefore <= song.size()) {
    Require(std::equal(song.begin() + static_cast<std::ptrdiff_t>(restBefore), song.end(),
                       result.song.begin() + static_cast<std::ptrdiff_t>(restBefore) + growth),
            "bytes after the first track changed");
  }
  Require(std::equal(song.begin(), song.begin() + static_cast<std::ptrdiff_t>(before.firstTrack->offset + 4),
                     result.song.begin()),
          "bytes before the first track's length changed");
  return 0;
}
