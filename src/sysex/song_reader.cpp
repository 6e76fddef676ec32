// SPDX-License-Identifier: MIT
#include "sysex/song_reader.h"

#include <algorithm>

#include "sysex/display_message.h"

namespace glowpad::sysex {

// A fault sticks: once error_ is set, each later call returns nullopt without reading on.
// Otherwise a call does what is due next: the header on the first call, then an event of the open
// track, then the next track chunk.
std::optional<SongItem> SongReader::Next() {
  if (!error_.empty()) return std::nullopt;
  if (!header_ && !(header_ = ReadHeader())) return std::nullopt;
  if (inTrack_) {
    if (at_ < trackEnd_) return NextEvent();
    // Gets here when an End of Track event moved at_ to a trackEnd_ past the file's end: the event
    // was given out, and the cut chunk is reported on this next call. Without the check, the
    // subtraction in NextTrackChunk would wrap.
    if (trackEnd_ > song_.size()) return Fail(fault::EndsInTrack(tracksStarted_));
    inTrack_ = false;
  }
  if (tracksStarted_ >= header_->tracks) return std::nullopt;
  if (std::optional<TrackStart> start = NextTrackChunk()) return *start;
  return std::nullopt;
}

std::optional<MidiHeader> SongReader::ReadHeader() {
  const std::uint64_t size = song_.size();
  if (size < 4) return Fail(fault::TooShort(size));
  if (WordAt(0, 4) != kHeaderId) return Fail(fault::NotMidi());
  if (size < kChunkHeaderSize) return Fail(fault::EndsInHeader());
  const std::uint32_t length = WordAt(4, 4);
  if (length < kHeaderFields) return Fail(fault::HeaderLength(length));
  if (size - kChunkHeaderSize < length) return Fail(fault::EndsInHeader());
  const MidiHeader header{static_cast<std::uint16_t>(WordAt(8, 2)), static_cast<std::uint16_t>(WordAt(10, 2)),
                          static_cast<std::uint16_t>(WordAt(12, 2))};
  if (std::string problem = fault::UnusableHeader(header); !problem.empty()) return Fail(problem);
  // Steps over the header by its stated length, so fields beyond the three read here do not hide
  // the first track.
  at_ = kChunkHeaderSize + length;
  return header;
}

// Chunks that are not tracks are passed over.
std::optional<TrackStart> SongReader::NextTrackChunk() {
  for (;;) {
    // at_ is at most the file's size here, so the subtraction cannot wrap: ReadHeader and the skip
    // below test lengths first, and Next refuses a track that ends past the file.
    if (song_.size() - at_ < kChunkHeaderSize) return Fail(fault::EndsBetweenTracks(tracksStarted_, header_->tracks));
    const std::uint64_t chunk = at_;
    const std::uint32_t length = WordAt(at_ + 4, 4);
    const bool isTrack = WordAt(at_, 4) == kTrackId;
    at_ += kChunkHeaderSize;
    if (isTrack) {
      inTrack_ = true;
      // Not compared with the file's size yet: the events of a cut track are still given out until
      // its bytes run out.
      trackEnd_ = at_ + length;
      tick_ = 0;
      runningStatus_ = 0;
      // The index is the count before this track, from 0, which is why NextEvent uses
      // tracksStarted_ - 1.
      return TrackStart{tracksStarted_++, chunk, length};
    }
    if (song_.size() - at_ < length) return Fail(fault::EndsBetweenTracks(tracksStarted_, header_->tracks));
    at_ += length;
  }
}

std::optional<SongItem> SongReader::NextEvent() {
  SongEvent event;
  event.track = tracksStarted_ - 1;
  event.offset = at_;
  const std::optional<std::uint32_t> delta = VariableLength();
  if (!delta) return std::nullopt;
  // Ticks count from the track's start: deltas 10, 0 and 20 give ticks 10, 10 and 30.
  tick_ += *delta;
  event.tick = tick_;
  event.bodyOffset = at_;
  const std::optional<std::uint8_t> status = TrackByte();
  if (!status) return std::nullopt;
  if (*status < 0x80) {
    if (runningStatus_ == 0) return Fail(fault::NoRunningStatus(at_ - 1));
    --at_;  // the byte is the event's first data byte
    event.status = runningStatus_;
    event.runningStatus = true;
    return ChannelEvent(event);
  }
  event.status = *status;
  if (IsChannelStatus(*status)) {
    runningStatus_ = *status;
    return ChannelEvent(event);
  }
  if (*status == kMetaEvent) {
    const std::optional<std::uint8_t> type = TrackByte();
    if (!type) return std::nullopt;
    event.metaType = *type;
    return LengthEvent(event);
  }
  // Running status holds across a SysEx event, as across a meta event.
  if (*status == kStartOfExclusive || *status == kEndOfExclusive) return LengthEvent(event);
  return Fail(fault::NotAnEvent(*status, at_ - 1));
}

std::optional<SongItem> SongReader::ChannelEvent(SongEvent& event) {
  const std::uint64_t start = at_;
  for (std::uint64_t i = 0; i < ChannelDataBytes(event.status); ++i) {
    const std::optional<std::uint8_t> byte = TrackByte();
    if (!byte) return std::nullopt;
    if (*byte & 0x80) return Fail(fault::HighChannelData(at_ - 1));
  }
  event.data = song_.subspan(start, at_ - start);
  event.end = at_;
  return event;
}

// A meta or SysEx event: its length, then that many bytes.
std::optional<SongItem> SongReader::LengthEvent(SongEvent& event) {
  const std::optional<std::uint32_t> length = VariableLength();
  if (!length) return std::nullopt;
  // VariableLength has just read a byte below both limits, so at_ is at most the smaller one and
  // this cannot wrap.
  const std::uint64_t available = std::min<std::uint64_t>(trackEnd_, song_.size()) - at_;
  if (*length > available) {
    return Fail(trackEnd_ <= song_.size() ? fault::EventPastTrack(tracksStarted_) : fault::EndsInTrack(tracksStarted_));
  }
  event.data = song_.subspan(at_, *length);
  at_ += *length;
  event.end = at_;
  if (event.IsEndOfTrack()) at_ = trackEnd_;  // what follows it in the chunk is not read
  return event;
}

// The track's end is tested first, so where chunk and file end together the event is blamed, as in
// LengthEvent.
std::optional<std::uint8_t> SongReader::TrackByte() {
  if (at_ >= trackEnd_) return Fail(fault::EventPastTrack(tracksStarted_));
  if (at_ >= song_.size()) return Fail(fault::EndsInTrack(tracksStarted_));
  return song_[at_++];
}

// Seven bits a byte, the highest first, the top bit set on all but the last: 81 48 gives 1 * 128 +
// 72 = 200.
std::optional<std::uint32_t> SongReader::VariableLength() {
  std::uint32_t value = 0;
  for (unsigned count = 1;; ++count) {
    const std::optional<std::uint8_t> byte = TrackByte();
    if (!byte) return std::nullopt;
    if (count > kLongestVariableLength) return Fail(fault::LongNumber(at_ - 1));
    value = value << 7 | (*byte & 0x7F);
    if (!(*byte & 0x80)) return value;
  }
}

// Reads big-endian, so 01 2C gives 300. The caller must have checked that the bytes are there.
std::uint32_t SongReader::WordAt(std::uint64_t at, unsigned bytes) const {
  std::uint32_t word = 0;
  for (unsigned i = 0; i < bytes; ++i) word = word << 8 | song_[at + i];
  return word;
}

// `why` must not be empty, as Next knows a fault by error_ having text.
std::nullopt_t SongReader::Fail(std::string why) {
  error_ = std::move(why);
  return std::nullopt;
}

}  // namespace glowpad::sysex
