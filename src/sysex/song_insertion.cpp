// SPDX-License-Identifier: MIT
#include "sysex/song_insertion.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <variant>

#include "sysex/midi_file.h"
#include "sysex/midi_file_writer.h"
#include "sysex/song_clock.h"
#include "sysex/song_reader.h"

namespace glowpad::sysex {

namespace {

constexpr std::size_t kChunkLengthOffset = 4;
constexpr std::uint64_t kLongestDelta = 0x0FFFFFFF;

class Inserter {
 public:
  Inserter(std::span<const std::uint8_t> song, const std::vector<Bytes>& messages, unsigned intervalMs)
      : song_(song), messages_(messages), intervalMs_(intervalMs) {}

  SongInsertion Run();

 private:
  void Handle(const SongItem& item);
  void HandleFirstTrackEvent(const SongEvent& event);
  void CopyUpTo(std::uint64_t offset);
  std::uint64_t NextTick();
  void InsertNext(std::uint64_t tick);
  void InsertRestAtEndOfFirstTrack();
  std::string PatchTrackLength();

  std::span<const std::uint8_t> song_;
  const std::vector<Bytes>& messages_;
  unsigned intervalMs_;

  std::optional<TrackStart> firstTrack_;
  std::optional<SongClock> clock_;
  Bytes out_;
  std::uint64_t copied_ = 0;  // the song's bytes before this are in out_
  std::size_t inserted_ = 0;
  std::uint64_t lastTick_ = 0;
  // A new SysEx event cancels running status for the channel event after it.
  bool statusNeeded_ = false;
};

SongInsertion Inserter::Run() {
  SongReader reader(song_);
  while (const std::optional<SongItem> item = reader.Next()) {
    if (!clock_) clock_.emplace(reader.header()->division);
    Handle(*item);
  }
  if (!reader.error().empty()) return {{}, "it cannot be read: " + reader.error()};
  if (!firstTrack_) return {{}, "it has no track"};
  InsertRestAtEndOfFirstTrack();
  CopyUpTo(song_.size());
  if (std::string error = PatchTrackLength(); !error.empty()) return {{}, error};
  return {std::move(out_), ""};
}

void Inserter::CopyUpTo(std::uint64_t offset) {
  if (offset <= copied_) return;
  out_.insert(out_.end(), song_.begin() + static_cast<std::ptrdiff_t>(copied_),
              song_.begin() + static_cast<std::ptrdiff_t>(offset));
  copied_ = offset;
}

std::uint64_t Inserter::NextTick() { return clock_->TickAt(static_cast<double>(inserted_) * intervalMs_ * 1000.0); }

void Inserter::InsertNext(std::uint64_t tick) {
  // Only a message after the end of the track can be further from the event
  // before it than a delta time reaches (at a tempo of microseconds): it
  // comes as late as one can.
  const std::uint64_t delta = std::min<std::uint64_t>(tick > lastTick_ ? tick - lastTick_ : 0, kLongestDelta);
  AppendVariableLength(out_, static_cast<std::uint32_t>(delta));
  AppendSysexEvent(out_, messages_[inserted_]);
  lastTick_ += delta;
  ++inserted_;
  statusNeeded_ = true;
}

void Inserter::HandleFirstTrackEvent(const SongEvent& event) {
  const bool endOfTrack = event.IsEndOfTrack();
  bool split = false;
  while (inserted_ < messages_.size()) {
    const std::uint64_t tick = NextTick();
    // Nothing may follow the end of the track: what is left goes before it.
    if (tick > event.tick && !endOfTrack) break;
    if (!split) CopyUpTo(event.offset);
    split = true;
    InsertNext(tick);
  }
  if (split) {
    const std::uint64_t delta = event.tick > lastTick_ ? event.tick - lastTick_ : 0;
    AppendVariableLength(out_, static_cast<std::uint32_t>(delta));
    copied_ = event.bodyOffset;
  }
  if (event.runningStatus && statusNeeded_) {
    CopyUpTo(event.bodyOffset);
    out_.push_back(event.status);
  }
  if (event.status != kMetaEvent) statusNeeded_ = false;
  lastTick_ = std::max(lastTick_, event.tick);
  if (const std::optional<std::uint32_t> tempo = TempoOf(event.status, event.metaType, event.data)) {
    clock_->SetTempo(event.tick, *tempo);
  }
}

// A first track without an end-of-track event takes the rest at its end.
void Inserter::InsertRestAtEndOfFirstTrack() {
  if (!firstTrack_ || inserted_ == messages_.size()) return;
  CopyUpTo(firstTrack_->offset + kChunkHeaderSize + firstTrack_->length);
  while (inserted_ < messages_.size()) InsertNext(NextTick());
}

void Inserter::Handle(const SongItem& item) {
  if (const auto* track = std::get_if<TrackStart>(&item)) {
    if (track->track == 0) {
      firstTrack_ = *track;
    } else {
      InsertRestAtEndOfFirstTrack();
    }
  } else if (const auto* event = std::get_if<SongEvent>(&item); event && event->track == 0) {
    HandleFirstTrackEvent(*event);
  }
}

std::string Inserter::PatchTrackLength() {
  const std::uint64_t length = firstTrack_->length + (out_.size() - song_.size());
  if (length > std::numeric_limits<std::uint32_t>::max()) return "its first track would grow past 4 GB";
  for (std::size_t i = 0; i < 4; ++i) {
    out_[firstTrack_->offset + kChunkLengthOffset + i] = static_cast<std::uint8_t>(length >> (8 * (3 - i)));
  }
  return "";
}


}  // namespace

SongInsertion AddMessagesToSong(std::span<const std::uint8_t> song, const std::vector<Bytes>& messages,
                                unsigned intervalMs) {
  return Inserter(song, messages, intervalMs).Run();
}

}  // namespace glowpad::sysex
