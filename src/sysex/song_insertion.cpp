// SPDX-License-Identifier: MIT
#include "sysex/song_insertion.h"

#include <algorithm>
#include <compare>
#include <limits>
#include <optional>
#include <variant>

#include "sysex/control_messages.h"
#include "sysex/midi_file.h"
#include "sysex/midi_file_writer.h"
#include "sysex/song_clock.h"
#include "sysex/song_reader.h"

namespace glowpad::sysex {

namespace {

constexpr std::size_t kChunkLengthOffset = 4;
constexpr std::uint8_t kNoteOn = 0x90;

// Where an event plays: by tick, then by track, then by its place in the track.
struct SongOrder {
  std::uint64_t tick = 0;
  std::size_t track = 0;
  std::uint64_t offset = 0;

  auto operator<=>(const SongOrder&) const = default;
};

SongOrder OrderOf(const SongEvent& event) { return {event.tick, event.track, event.offset}; }

bool IsNoteOn(const SongEvent& event) {
  return (event.status & 0xF0) == kNoteOn && event.data.size() == 2 && event.data[1] > 0;
}

bool IsSysexEvent(const SongEvent& event) {
  return event.status == kStartOfExclusive || event.status == kEndOfExclusive;
}

// Whether a SysEx of a track is still open: an F0 event without its final F7
// (continued by F7 events), or an F0 among the bytes of F7 escapes without the
// status byte that ends it. A message may not go in while one is.
class OpenSysex {
 public:
  bool open() const { return packets_ || escape_; }
  // Whether `event` is a continuation packet of the open SysEx.
  bool Continues(const SongEvent& event) const { return packets_ && event.status == kEndOfExclusive; }
  void Pass(const SongEvent& event);

 private:
  bool packets_ = false;
  bool escape_ = false;
};

// What the first pass over the whole song finds.
struct SongFacts {
  std::optional<TrackStart> firstTrack;
  std::optional<SongClock> clock;  // the first track's tempo map
  std::optional<SongOrder> firstNote;
  // The resets of the song, where they play.
  std::vector<std::pair<ResetKind, SongEvent>> resets;
};

// A whole message in one SysEx event: an F0 event, or an F7 escape that
// holds one from its F0 to its F7; empty when the event holds none.
Bytes WholeMessageOf(const SongEvent& event) {
  std::span<const std::uint8_t> body = event.data;
  if (event.status == kEndOfExclusive) {
    if (body.empty() || body[0] != kStartOfExclusive) return {};
    body = body.subspan(1);
  }
  if (body.empty() || body.back() != kEndOfExclusive) return {};
  if (!std::all_of(body.begin(), body.end() - 1, [](std::uint8_t b) { return b < 0x80; })) return {};
  Bytes message{kStartOfExclusive};
  message.insert(message.end(), body.begin(), body.end());
  return message;
}

// Where the first message goes.
struct FirstPlace {
  std::uint64_t notBefore = 0;  // the song's offset it follows
  std::uint64_t tick = 0;
};

class Inserter {
 public:
  Inserter(std::span<const std::uint8_t> song, const std::vector<Bytes>& messages, unsigned intervalMs)
      : song_(song), given_(messages), intervalMs_(intervalMs) {}

  SongInsertion Run();

 private:
  std::string ReadFacts();
  void FindOpening();
  void OrderMessages();
  FirstPlace PlaceAfter(const SongEvent& event) const;
  bool AtSongStart(const SongEvent& event) const;
  bool LeftOut(const SongEvent& event, const OpenSysex& open) const;
  FirstPlace PlaceOfFirstMessage() const;
  void RewriteFirstTrack(FirstPlace first);
  void Pass(const SongEvent& event);
  void InsertBefore(std::uint64_t offset);
  void Keep(const SongEvent& event);
  void LeaveOut(const SongEvent& event);
  void CopyUpTo(std::uint64_t offset);
  std::string PatchTrackLength();

  std::span<const std::uint8_t> song_;
  const std::vector<Bytes>& given_;
  unsigned intervalMs_;
  SongFacts facts_;
  // The resets first, then the rest, in their order; the resets the song
  // already has at its start are not among them.
  std::vector<Bytes> messages_;
  std::size_t resets_ = 0;
  // Where each reset goes at the earliest: at the start, or after the song's
  // own reset of a kind given before it.
  std::vector<FirstPlace> resetPlaces_;
  // The models whose display messages the run writes.
  std::vector<Model> models_;
  FirstPlace afterResets_;  // where the first message after the resets goes
  // The first track's SysEx events after the first note that follow the
  // song's start closely, as an earlier run wrote them: by their offsets.
  std::vector<std::uint64_t> opening_;

  Bytes out_;
  std::uint64_t copied_ = 0;  // the song's bytes before this are in out_
  std::size_t inserted_ = 0;
  std::size_t replaced_ = 0;
  std::uint64_t nextTick_ = 0;     // where the next message goes at the earliest
  std::uint64_t notBefore_ = 0;    // nor before this offset of the song
  std::uint64_t writtenTick_ = 0;  // of the last event in out_
  OpenSysex open_;
  // The next event that stays gets a new delta time: something was put in
  // or left out before it.
  bool deltaChanged_ = false;
  // A new SysEx event is put before a channel event that relied on running
  // status: it gets its status byte, for readers that end running status there.
  bool statusNeeded_ = false;
};

}  // namespace

SongInsertion AddMessagesToSong(std::span<const std::uint8_t> song, const std::vector<Bytes>& messages,
                                unsigned intervalMs) {
  return Inserter(song, messages, intervalMs).Run();
}

namespace {

SongInsertion Inserter::Run() {
  if (std::string error = ReadFacts(); !error.empty()) return {{}, error};
  FindOpening();
  OrderMessages();
  afterResets_ = PlaceOfFirstMessage();
  RewriteFirstTrack(resets_ > 0 ? resetPlaces_[0] : afterResets_);
  CopyUpTo(song_.size());
  if (std::string error = PatchTrackLength(); !error.empty()) return {{}, error};
  return {std::move(out_), "", replaced_};
}

// The whole song is read first: one that cannot be read is refused whole.
std::string Inserter::ReadFacts() {
  SongReader reader(song_);
  while (const std::optional<SongItem> item = reader.Next()) {
    if (!facts_.clock) facts_.clock.emplace(reader.header()->division);
    if (const auto* track = std::get_if<TrackStart>(&*item)) {
      if (track->track == 0) facts_.firstTrack = *track;
      continue;
    }
    const auto& event = std::get<SongEvent>(*item);
    if (IsNoteOn(event) && (!facts_.firstNote || OrderOf(event) < *facts_.firstNote)) {
      facts_.firstNote = OrderOf(event);
    }
    // A reset is a few bytes; the song's long SysEx events are none.
    constexpr std::size_t kLongestReset = 12;
    if (IsSysexEvent(event) && event.data.size() <= kLongestReset) {
      if (const std::optional<ResetKind> reset = ResetKindOf(WholeMessageOf(event))) {
        facts_.resets.emplace_back(*reset, event);
      }
    }
    if (event.track != 0) continue;
    if (const std::optional<std::uint32_t> tempo = TempoOf(event.status, event.metaType, event.data)) {
      facts_.clock->SetTempo(event.tick, *tempo);
    }
  }
  if (!reader.error().empty()) return "it cannot be read: " + reader.error();
  if (!facts_.firstTrack) return "it has no track";
  return "";
}

// The first track's SysEx events that an earlier run put after the song's
// first note (its messages follow one another a run's interval apart, and a
// song whose first note is at tick 0 has them after it): each follows the one
// before within the interval, and the first of them the song's start. Only
// the first second after the first note is looked at, so display messages
// of the song's body stay.
void Inserter::FindOpening() {
  constexpr double kLongestOpening = 1e6;  // microseconds after the first note
  if (!facts_.firstNote) return;
  SongClock& clock = *facts_.clock;
  const double firstNoteAt = clock.MicrosecondsAt(facts_.firstNote->tick);
  std::optional<double> lastAt;  // of the opening's last SysEx event
  SongReader reader(song_);
  while (const std::optional<SongItem> item = reader.Next()) {
    if (const auto* track = std::get_if<TrackStart>(&*item); track && track->track > 0) break;
    const auto* event = std::get_if<SongEvent>(&*item);
    if (event == nullptr || !IsSysexEvent(*event)) continue;
    const double at = clock.MicrosecondsAt(event->tick);
    if (AtSongStart(*event)) {
      lastAt = at;
      continue;
    }
    if (!lastAt || at > firstNoteAt + kLongestOpening ||
        event->tick > clock.TickAtOrAfter(*lastAt + intervalMs_ * 1000.0)) {
      break;
    }
    opening_.push_back(event->offset);
    lastAt = at;
  }
  clock.Rewind();
}

// Right after `event` in the first track, or a tick after it when another
// track has it (tracks of the same tick play in their order).
FirstPlace Inserter::PlaceAfter(const SongEvent& event) const {
  if (event.track == 0) return {event.end, event.tick};
  return {0, event.tick + 1};
}

// The resets go first, in their order, at tick 0, except one whose kind the
// song's start has (that one is kept): a reset given after it goes after it.
// The models of the display messages written are those whose display
// messages the song's start gives up.
void Inserter::OrderMessages() {
  const auto inSong = [&](ResetKind kind) -> const SongEvent* {
    for (const auto& [songKind, event] : facts_.resets) {
      if (songKind == kind && AtSongStart(event)) return &event;
    }
    return nullptr;
  };
  const SongEvent* latestKept = nullptr;  // the latest of the song's resets given so far
  for (const Bytes& message : given_) {
    const std::optional<ResetKind> reset = ResetKindOf(message);
    if (!reset) continue;
    if (const SongEvent* kept = inSong(*reset)) {
      if (!latestKept || OrderOf(*latestKept) < OrderOf(*kept)) latestKept = kept;
      continue;
    }
    messages_.push_back(message);
    resetPlaces_.push_back(latestKept ? PlaceAfter(*latestKept) : FirstPlace{});
  }
  resets_ = messages_.size();
  for (const Bytes& message : given_) {
    if (ResetKindOf(message)) continue;
    messages_.push_back(message);
    const DisplayRow* row = DisplayRowOfMessage(message);
    if (row != nullptr && std::find(models_.begin(), models_.end(), row->model) == models_.end()) {
      models_.push_back(row->model);
    }
  }
}

// Before the first note of the song (anywhere in a song without notes).
bool Inserter::AtSongStart(const SongEvent& event) const {
  return !facts_.firstNote || OrderOf(event) < *facts_.firstNote;
}

// A whole display message, of a model the run writes, in one event of the
// first track's start or of the opening that follows it (any device ID).
bool Inserter::LeftOut(const SongEvent& event, const OpenSysex& open) const {
  if (event.track != 0 || !IsSysexEvent(event) || open.Continues(event)) return false;
  if (!AtSongStart(event) && std::find(opening_.begin(), opening_.end(), event.offset) == opening_.end()) {
    return false;
  }
  const DisplayRow* row = DisplayRowOfMessage(WholeMessageOf(event));
  return row != nullptr && std::find(models_.begin(), models_.end(), row->model) != models_.end();
}

// After the last SysEx event that stays at the song's start: right after it
// in the first track, or a tick after it when another track has it (tracks
// of the same tick play in their order).
FirstPlace Inserter::PlaceOfFirstMessage() const {
  std::optional<SongEvent> last;
  OpenSysex firstTrackOpen;
  SongReader reader(song_);
  while (const std::optional<SongItem> item = reader.Next()) {
    const auto* event = std::get_if<SongEvent>(&*item);
    if (event == nullptr) continue;
    const bool leftOut = LeftOut(*event, firstTrackOpen);
    if (event->track == 0) firstTrackOpen.Pass(*event);
    if (leftOut || !IsSysexEvent(*event) || !AtSongStart(*event)) continue;
    if (!last || OrderOf(*last) < OrderOf(*event)) last = *event;
  }
  if (!last) return {};
  return PlaceAfter(*last);
}

void Inserter::RewriteFirstTrack(FirstPlace first) {
  nextTick_ = first.tick;
  notBefore_ = first.notBefore;
  SongReader reader(song_);
  while (const std::optional<SongItem> item = reader.Next()) {
    if (const auto* track = std::get_if<TrackStart>(&*item); track && track->track > 0) break;
    if (const auto* event = std::get_if<SongEvent>(&*item)) Pass(*event);
  }
  // A first track without an end-of-track event takes the rest at its end.
  CopyUpTo(facts_.firstTrack->offset + kChunkHeaderSize + facts_.firstTrack->length);
  while (inserted_ < messages_.size()) InsertBefore(copied_);
}

void Inserter::Pass(const SongEvent& event) {
  const auto due = [&] { return event.IsEndOfTrack() || nextTick_ <= event.tick; };
  while (inserted_ < messages_.size() && !open_.open() && event.offset >= notBefore_ && due()) {
    InsertBefore(event.offset);
  }
  // Nothing may follow the end of the track: what is left goes before it.
  while (event.IsEndOfTrack() && inserted_ < messages_.size()) InsertBefore(event.offset);
  if (LeftOut(event, open_)) {
    LeaveOut(event);
  } else {
    Keep(event);
  }
  open_.Pass(event);
}

void Inserter::InsertBefore(std::uint64_t offset) {
  CopyUpTo(offset);
  // Only a message after the end of the track can be further from the event
  // before it than a delta time reaches (at a tempo of microseconds): it
  // comes as late as one can.
  const std::uint64_t delta =
      std::min<std::uint64_t>(nextTick_ > writtenTick_ ? nextTick_ - writtenTick_ : 0, kLargestVariableLength);
  AppendVariableLength(out_, static_cast<std::uint32_t>(delta));
  AppendSysexEvent(out_, messages_[inserted_]);
  writtenTick_ += delta;
  ++inserted_;
  nextTick_ = facts_.clock->TickAtOrAfter(facts_.clock->MicrosecondsAt(writtenTick_) + intervalMs_ * 1000.0);
  // The next reset goes after the song's reset given before it; once the
  // resets are in, the rest goes after the song's own settings.
  const FirstPlace next = inserted_ < resets_ ? resetPlaces_[inserted_] : afterResets_;
  if (inserted_ <= resets_) {
    notBefore_ = std::max(notBefore_, next.notBefore);
    nextTick_ = std::max(nextTick_, next.tick);
  }
  deltaChanged_ = true;
  statusNeeded_ = true;
}

void Inserter::Keep(const SongEvent& event) {
  if (deltaChanged_) {
    CopyUpTo(event.offset);
    const std::uint64_t delta = event.tick > writtenTick_ ? event.tick - writtenTick_ : 0;
    AppendVariableLength(out_, static_cast<std::uint32_t>(delta));
    copied_ = event.bodyOffset;
    deltaChanged_ = false;
  }
  if (event.runningStatus && statusNeeded_) {
    CopyUpTo(event.bodyOffset);
    out_.push_back(event.status);
  }
  // Running status holds across meta and SysEx events: only a channel
  // event, its status byte written, ends the need.
  if (IsChannelStatus(event.status)) statusNeeded_ = false;
  writtenTick_ = std::max(writtenTick_, event.tick);
}

void Inserter::LeaveOut(const SongEvent& event) {
  CopyUpTo(event.offset);
  copied_ = event.end;
  deltaChanged_ = true;
  ++replaced_;
}

void Inserter::CopyUpTo(std::uint64_t offset) {
  if (offset <= copied_) return;
  out_.insert(out_.end(), song_.begin() + static_cast<std::ptrdiff_t>(copied_),
              song_.begin() + static_cast<std::ptrdiff_t>(offset));
  copied_ = offset;
}

std::string Inserter::PatchTrackLength() {
  const TrackStart& track = *facts_.firstTrack;
  const std::int64_t growth = static_cast<std::int64_t>(out_.size()) - static_cast<std::int64_t>(song_.size());
  const std::int64_t length = static_cast<std::int64_t>(track.length) + growth;
  if (length > std::numeric_limits<std::uint32_t>::max()) return "its first track would grow past 4 GB";
  for (std::size_t i = 0; i < 4; ++i) {
    out_[track.offset + kChunkLengthOffset + i] = static_cast<std::uint8_t>(length >> (8 * (3 - i)));
  }
  return "";
}

void OpenSysex::Pass(const SongEvent& event) {
  const auto endsWithF7 = [&] { return !event.data.empty() && event.data.back() == kEndOfExclusive; };
  if (IsChannelStatus(event.status)) {
    packets_ = escape_ = false;  // a status byte ends any message
  } else if (event.status == kStartOfExclusive) {
    packets_ = !endsWithF7();
    escape_ = false;
  } else if (Continues(event)) {
    packets_ = !endsWithF7();
  } else if (event.status == kEndOfExclusive) {
    for (std::uint8_t byte : event.data) {
      if (byte >= 0x80) escape_ = byte == kStartOfExclusive;
    }
  }
}

}  // namespace

}  // namespace glowpad::sysex
