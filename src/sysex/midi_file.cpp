// SPDX-License-Identifier: MIT
#include "sysex/midi_file.h"

#include <cmath>

namespace glowpad::sysex {

namespace {

constexpr std::uint32_t kHeaderId = 0x4D546864;  // "MThd"
constexpr std::uint32_t kTrackId = 0x4D54726B;   // "MTrk"
constexpr std::size_t kHeaderFields = 6;
constexpr unsigned kLongestVariableLength = 4;
constexpr std::uint32_t kLargestVariableLength = 0x0FFFFFFF;
constexpr std::uint16_t kTimeCodeDivision = 0x8000;
// Tempo changes kept for the tracks after the first; a real song has a few
// hundred at most, and the cap keeps memory bounded on any input.
constexpr std::size_t kMaxTempoPoints = 1 << 16;
// The sequence files: 500 ticks a quarter at 120 a minute is a tick a millisecond.
constexpr std::uint16_t kMillisecondDivision = 500;

void AppendWord(Bytes& out, std::uint32_t value, unsigned bytes) {
  for (unsigned i = bytes; i-- > 0;) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void AppendChunk(Bytes& out, std::uint32_t id, const Bytes& body) {
  AppendWord(out, id, 4);
  AppendWord(out, static_cast<std::uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
}

std::string HexByte(std::uint8_t byte) { return HexBytes(std::span(&byte, 1)) + "h"; }

std::string AtOffset(std::uint64_t offset) { return " at byte " + std::to_string(offset); }

bool IsChannelStatus(std::uint8_t byte) { return byte >= 0x80 && byte < 0xF0; }

std::uint64_t ChannelDataBytes(std::uint8_t status) {
  const std::uint8_t kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

}  // namespace

void AppendVariableLength(Bytes& out, std::uint32_t value) {
  value &= kLargestVariableLength;
  unsigned groups = 1;
  while (groups < kLongestVariableLength && (value >> (7 * groups)) != 0) ++groups;
  for (unsigned i = groups; i-- > 0;) {
    const auto group = static_cast<std::uint8_t>((value >> (7 * i)) & 0x7F);
    out.push_back(i > 0 ? group | 0x80 : group);
  }
}

void AppendSysexEvent(Bytes& out, std::span<const std::uint8_t> message) {
  out.push_back(kStartOfExclusive);
  const std::span<const std::uint8_t> rest = message.subspan(1);
  AppendVariableLength(out, static_cast<std::uint32_t>(rest.size()));
  out.insert(out.end(), rest.begin(), rest.end());
}

Bytes SysexSequenceFile(const std::vector<Bytes>& messages, unsigned intervalMs) {
  Bytes track{0x00, kMetaEvent, kMetaTempo, 0x03};
  AppendWord(track, kDefaultTempo, 3);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    AppendVariableLength(track, i == 0 ? 0 : intervalMs);
    AppendSysexEvent(track, messages[i]);
  }
  track.insert(track.end(), {0x00, kMetaEvent, kMetaEndOfTrack, 0x00});

  Bytes header;
  AppendWord(header, 0, 2);  // format 0
  AppendWord(header, 1, 2);  // one track
  AppendWord(header, kMillisecondDivision, 2);
  Bytes file;
  AppendChunk(file, kHeaderId, header);
  AppendChunk(file, kTrackId, track);
  return file;
}

// --- Song time ---

SongClock::SongClock(std::uint16_t division) {
  if (division & kTimeCodeDivision) {
    const int framesPerSecond = -static_cast<std::int8_t>(division >> 8);
    const double frames = framesPerSecond == 29 ? 29.97 : framesPerSecond;
    ticksPerSecond_ = frames * (division & 0xFF);
  } else {
    ticksPerQuarter_ = division;
  }
  points_.push_back({0, 0, kDefaultTempo});
}

bool SongClock::UsableDivision(std::uint16_t division) {
  return (division & kTimeCodeDivision) ? (division & 0xFF) != 0 : division != 0;
}

double SongClock::TicksPerMicrosecond(const TempoPoint& point) const {
  return ticksPerSecond_ > 0 ? ticksPerSecond_ / 1e6 : ticksPerQuarter_ / point.tempo;
}

void SongClock::SetTempo(std::uint64_t tick, std::uint32_t microsecondsPerQuarter) {
  if (microsecondsPerQuarter == 0) return;
  TempoPoint& last = points_.back();
  if (tick < last.tick) return;
  if (tick == last.tick) {
    last.tempo = microsecondsPerQuarter;
    return;
  }
  if (points_.size() >= kMaxTempoPoints) return;
  const double microseconds = last.microseconds + static_cast<double>(tick - last.tick) / TicksPerMicrosecond(last);
  points_.push_back({tick, microseconds, microsecondsPerQuarter});
}

const SongClock::TempoPoint& SongClock::PointFor(std::uint64_t tick) {
  while (cursor_ + 1 < points_.size() && points_[cursor_ + 1].tick <= tick) ++cursor_;
  return points_[cursor_];
}

double SongClock::MicrosecondsAt(std::uint64_t tick) {
  const TempoPoint& point = PointFor(tick);
  return point.microseconds + static_cast<double>(tick - point.tick) / TicksPerMicrosecond(point);
}

std::uint64_t SongClock::TickAt(double microseconds) {
  std::size_t i = points_.size() - 1;
  while (i > 0 && points_[i].microseconds > microseconds) --i;
  const TempoPoint& point = points_[i];
  const double ticks = (microseconds - point.microseconds) * TicksPerMicrosecond(point);
  return point.tick + static_cast<std::uint64_t>(std::llround(ticks));
}

// --- Reader ---

void MidiFileReader::Feed(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) {
    if (phase_ == Phase::kFailed || phase_ == Phase::kAfterLastTrack) return;
    Step(byte);
    ++offset_;
  }
}

void MidiFileReader::Fail(const std::string& why) {
  if (phase_ == Phase::kFailed) return;
  error_ = why;
  phase_ = Phase::kFailed;
}

std::vector<MidiItem> MidiFileReader::TakeItems() {
  std::vector<MidiItem> taken;
  taken.swap(items_);
  return taken;
}

std::optional<std::uint32_t> MidiFileReader::TakeWord(std::uint8_t byte) {
  word_ = (word_ << 8) | byte;
  if (++wordBytes_ < 4) return std::nullopt;
  wordBytes_ = 0;
  return word_;
}

void MidiFileReader::Step(std::uint8_t byte) {
  std::optional<std::uint32_t> word;
  switch (phase_) {
    case Phase::kHeaderId:
      if (!(word = TakeWord(byte))) return;
      if (*word != kHeaderId) return Fail("not a Standard MIDI File: it does not start with \"MThd\"");
      phase_ = Phase::kHeaderLength;
      return;
    case Phase::kHeaderLength:
      if (!(word = TakeWord(byte))) return;
      if (*word < kHeaderFields) return Fail("its header is " + std::to_string(*word) + " bytes long, not 6");
      chunkLeft_ = *word;
      phase_ = Phase::kHeaderBody;
      return;
    case Phase::kHeaderBody:
      if (headerBody_.size() < kHeaderFields) headerBody_.push_back(byte);
      if (--chunkLeft_ == 0) EndHeader();
      return;
    case Phase::kChunkId:
      if (!(word = TakeWord(byte))) return;
      chunkIsTrack_ = *word == kTrackId;
      chunkOffset_ = offset_ - 3;
      phase_ = Phase::kChunkLength;
      return;
    case Phase::kChunkLength:
      if ((word = TakeWord(byte))) BeginChunk(*word);
      return;
    case Phase::kSkipChunk:
      if (--chunkLeft_ == 0) phase_ = Phase::kChunkId;
      return;
    default: StepInTrack(byte); return;
  }
}

void MidiFileReader::EndHeader() {
  const auto field = [this](std::size_t i) {
    return static_cast<std::uint16_t>(headerBody_[i] << 8 | headerBody_[i + 1]);
  };
  const MidiHeader header{field(0), field(2), field(4)};
  if (header.format > 1) {
    return Fail("it is a format " + std::to_string(header.format) + " file; only formats 0 and 1 are read");
  }
  if (!SongClock::UsableDivision(header.division)) return Fail("its header gives no time division");
  header_ = header;
  clock_.emplace(header.division);
  phase_ = header.tracks == 0 ? Phase::kAfterLastTrack : Phase::kChunkId;
}

void MidiFileReader::BeginChunk(std::uint32_t length) {
  chunkLeft_ = length;
  if (!chunkIsTrack_) {
    phase_ = chunkLeft_ == 0 ? Phase::kChunkId : Phase::kSkipChunk;
    return;
  }
  Emit(TrackStart{tracksStarted_, chunkOffset_, static_cast<std::uint32_t>(chunkLeft_)});
  ++tracksStarted_;
  tick_ = 0;
  runningStatus_ = 0;
  trackContentEnded_ = false;
  clock_->Rewind();
  phase_ = Phase::kDelta;
  if (chunkLeft_ == 0) EndTrack();
}

void MidiFileReader::EndTrack() {
  if (!trackContentEnded_) CutOpenSysex(0);
  trackContentEnded_ = true;
  phase_ = tracksStarted_ >= header_->tracks ? Phase::kAfterLastTrack : Phase::kChunkId;
}

void MidiFileReader::StepInTrack(std::uint8_t byte) {
  switch (phase_) {
    case Phase::kDelta:
      if (numberBytes_ == 0) {
        event_ = MidiEvent{};
        event_.track = tracksStarted_ - 1;
        event_.offset = offset_;
      }
      TakeVariableLength(byte, Phase::kEventStart);
      if (phase_ == Phase::kEventStart) {
        tick_ += number_;
        event_.bodyOffset = offset_ + 1;
      }
      break;
    case Phase::kEventStart: BeginEvent(byte); break;
    case Phase::kChannelData:
      if (byte & 0x80) return Fail("a channel event has a data byte above 7Fh" + AtOffset(offset_));
      TakeData(byte);
      break;
    case Phase::kMetaType:
      event_.metaType = byte;
      phase_ = Phase::kLength;
      break;
    case Phase::kLength:
      TakeVariableLength(byte, Phase::kData);
      if (phase_ == Phase::kData) BeginData();
      break;
    case Phase::kData:
      if (event_.status != kMetaEvent) TakeSysexByte(byte);
      TakeData(byte);
      break;
    default:  // kAfterEndOfTrack: what follows the end of the track is not read
      break;
  }
  if (phase_ == Phase::kFailed || --chunkLeft_ > 0) return;
  const bool betweenEvents = (phase_ == Phase::kDelta && numberBytes_ == 0) || phase_ == Phase::kAfterEndOfTrack;
  if (!betweenEvents) {
    return Fail("an event runs past the end of track " + std::to_string(tracksStarted_));
  }
  EndTrack();
}

void MidiFileReader::TakeVariableLength(std::uint8_t byte, Phase next) {
  if (numberBytes_ == 0) number_ = 0;
  number_ = (number_ << 7) | (byte & 0x7F);
  if (++numberBytes_ > kLongestVariableLength) {
    return Fail("a variable-length number is longer than 4 bytes" + AtOffset(offset_));
  }
  if (byte & 0x80) return;
  numberBytes_ = 0;
  phase_ = next;
}

void MidiFileReader::BeginEvent(std::uint8_t byte) {
  event_.at = {tick_, clock_->MicrosecondsAt(tick_) / 1e6};
  if (byte < 0x80) {
    if (runningStatus_ == 0) return Fail("a data byte has no status byte before it" + AtOffset(offset_));
    event_.status = runningStatus_;
    event_.runningStatus = true;
    CutOpenSysex(runningStatus_);
    dataLeft_ = ChannelDataBytes(runningStatus_);
    phase_ = Phase::kChannelData;
    TakeData(byte);
    return;
  }
  event_.status = byte;
  if (IsChannelStatus(byte)) {
    runningStatus_ = byte;
    CutOpenSysex(byte);
    dataLeft_ = ChannelDataBytes(byte);
    phase_ = Phase::kChannelData;
  } else if (byte == kMetaEvent) {
    phase_ = Phase::kMetaType;
  } else if (byte == kStartOfExclusive || byte == kEndOfExclusive) {
    runningStatus_ = 0;  // a SysEx event cancels running status
    if (byte == kStartOfExclusive) {
      CutOpenSysex(byte);
      continued_.Begin(offset_);
      continuedAt_ = event_.at;
    }
    phase_ = Phase::kLength;
  } else {
    Fail("byte " + HexByte(byte) + AtOffset(offset_) + " is not an event");
  }
}

void MidiFileReader::BeginData() {
  dataLeft_ = number_;
  event_.dataSize = number_;
  if (event_.status == kEndOfExclusive && !continued_.active()) {
    if (!escapes_.open()) escapeAt_ = event_.at;
    escapes_.SkipTo(offset_ + 1);
  }
  if (dataLeft_ == 0) EndEvent();
}

void MidiFileReader::TakeData(std::uint8_t byte) {
  if (event_.data.size() < kEventHeadBytes) event_.data.push_back(byte);
  if (event_.status != kMetaEvent && event_.status != kStartOfExclusive && event_.status != kEndOfExclusive) {
    ++event_.dataSize;
  }
  if (--dataLeft_ == 0) EndEvent();
}

void MidiFileReader::TakeSysexByte(std::uint8_t byte) {
  if (continued_.active()) {
    if (dataLeft_ == 1 && byte == kEndOfExclusive) {
      Emit(MidiSysex{event_.track, continuedAt_, continued_.Finish(MessageEnd::kEndOfExclusive, offset_)});
    } else {
      continued_.Add(byte, offset_);
    }
    return;
  }
  // An F7 event's bytes are sent as they are.
  escapes_.Feed(std::span(&byte, 1));
  EmitEscapeItems();
}

void MidiFileReader::EmitEscapeItems() {
  const std::size_t track = tracksStarted_ - 1;
  for (StreamItem& item : escapes_.TakeItems()) {
    if (auto* message = std::get_if<ParsedMessage>(&item)) {
      Emit(MidiSysex{track, escapeAt_, std::move(*message)});
    } else {
      Emit(MidiJunk{track, escapeAt_, std::get<JunkRun>(std::move(item))});
    }
    escapeAt_ = event_.at;  // what opens next begins in this event
  }
}

void MidiFileReader::EndEvent() {
  if (event_.status == kMetaEvent && clock_ && tracksStarted_ == 1 && event_.metaType == kMetaTempo &&
      event_.dataSize == 3) {
    clock_->SetTempo(tick_, static_cast<std::uint32_t>(event_.data[0] << 16 | event_.data[1] << 8 | event_.data[2]));
  }
  event_.end = offset_ + 1;
  const bool endOfTrack = event_.status == kMetaEvent && event_.metaType == kMetaEndOfTrack;
  Emit(std::move(event_));
  event_ = MidiEvent{};
  if (endOfTrack) {
    CutOpenSysex(0);
    trackContentEnded_ = true;
    phase_ = Phase::kAfterEndOfTrack;
  } else {
    phase_ = Phase::kDelta;
  }
}

void MidiFileReader::CutOpenSysex(std::uint8_t status) {
  if (continued_.active()) {
    const MessageEnd ending = status == 0                   ? MessageEnd::kEndOfInput
                              : status == kStartOfExclusive ? MessageEnd::kNextStart
                                                            : MessageEnd::kStatusByte;
    Emit(MidiSysex{tracksStarted_ - 1, continuedAt_, continued_.Finish(ending, offset_, status)});
  }
  if (escapes_.open()) {
    escapes_.Finish();
    EmitEscapeItems();
  }
}

void MidiFileReader::Finish() {
  switch (phase_) {
    case Phase::kFailed:
    case Phase::kAfterLastTrack: return;
    case Phase::kHeaderId:
      return Fail(offset_ == 0 ? "the file is empty" : "not a Standard MIDI File: it is too short");
    case Phase::kHeaderLength:
    case Phase::kHeaderBody: return Fail("the file ends inside its header");
    case Phase::kChunkId:
    case Phase::kChunkLength:
    case Phase::kSkipChunk:
      return Fail("the file ends after " + std::to_string(tracksStarted_) + " of its " +
                  std::to_string(header_->tracks) + " tracks");
    default:
      if (!trackContentEnded_) CutOpenSysex(0);
      return Fail("the file ends inside track " + std::to_string(tracksStarted_));
  }
}

MidiReading ReadMidiFile(const std::vector<std::span<const std::uint8_t>>& pieces) {
  MidiFileReader reader;
  MidiReading reading;
  const auto take = [&] {
    for (MidiItem& item : reader.TakeItems()) reading.items.push_back(std::move(item));
  };
  for (std::span<const std::uint8_t> piece : pieces) {
    reader.Feed(piece);
    take();
  }
  reader.Finish();
  take();
  reading.error = reader.error();
  return reading;
}

}  // namespace glowpad::sysex
