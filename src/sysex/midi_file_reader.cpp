// SPDX-License-Identifier: MIT
#include "sysex/midi_file_reader.h"

#include <algorithm>
#include <cstring>

namespace glowpad::sysex {

// Reads a Standard MIDI File as a state machine: Step takes the header and chunk bytes,
// StepInTrack those of a track, and phase_ says what the next byte means. Feed may be called with
// pieces of any size, then Finish reports a file that ends too soon; TakeItems hands over what has
// been found so far. When events are left out, SkipWholeEvents passes over runs of them without
// stepping. Both paths keep tick_, offset_, chunkLeft_ and runningStatus_ in step, so reading can
// change from one to the other between events.
MidiReading ReadMidiFile(const std::vector<std::span<const std::uint8_t>>& pieces, bool eventsGiven) {
  MidiFileReader reader(eventsGiven ? MidiFileReader::Events::kGiven : MidiFileReader::Events::kLeftOut);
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

void MidiFileReader::Feed(std::span<const std::uint8_t> bytes) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (CanSkipInPlace()) {
      // The index returned is the first byte not passed over. The skip may also have ended the
      // track, so the phase is looked at again before that byte is stepped.
      at = SkipWholeEvents(bytes, at);
      if (at == bytes.size()) return;
    }
    if (Done()) return;
    Step(bytes[at]);
    // Counted after the step, so within Step offset_ is the position of the byte being read.
    ++offset_;
  }
}

void MidiFileReader::Finish() {
  switch (phase_) {
    case Phase::kFailed:
    case Phase::kAfterLastTrack: return;
    case Phase::kHeaderId: return Fail(fault::TooShort(offset_));
    case Phase::kHeaderLength:
    case Phase::kHeaderBody: return Fail(fault::EndsInHeader());
    case Phase::kChunkId:
    case Phase::kChunkLength:
    case Phase::kSkipChunk: return Fail(fault::EndsBetweenTracks(tracksStarted_, header_->tracks));
    default:
      // A message still open when the file ends is handed over as cut off before the fault is set.
      if (!trackContentEnded_) CutOpenSysex(0);
      return Fail(fault::EndsInTrack(tracksStarted_));
  }
}

std::vector<MidiItem> MidiFileReader::TakeItems() {
  std::vector<MidiItem> taken;
  taken.swap(items_);
  return taken;
}

void MidiFileReader::Step(std::uint8_t byte) {
  std::optional<std::uint32_t> word;
  switch (phase_) {
    case Phase::kHeaderId:
      if (!(word = TakeWord(byte))) return;
      if (*word != kHeaderId) return Fail(fault::NotMidi());
      phase_ = Phase::kHeaderLength;
      return;
    case Phase::kHeaderLength:
      if (!(word = TakeWord(byte))) return;
      // A longer header is accepted: its first six bytes are kept and the rest counted off.
      if (*word < kHeaderFields) return Fail(fault::HeaderLength(*word));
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
      // The fourth byte of the ID is being read, so the ID began three bytes earlier: 17 - 3 = 14
      // for a chunk right after a 14-byte header.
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

// Between events, with no SysEx open: the events that are neither SysEx nor
// meta events that change what is read (a tempo of the first track, the end
// of a track) can be passed over in place.
bool MidiFileReader::CanSkipInPlace() const {
  return events_ == Events::kLeftOut && phase_ == Phase::kDelta && numberBytes_ == 0 && !continued_.active() &&
         !escapes_.open();
}

// Passes over the events from `at` on that lie whole in `bytes` and in the
// track and need nothing but their ticks counted; returns where the first
// other one starts, which is read byte by byte (and any fault with it).
std::size_t MidiFileReader::SkipWholeEvents(std::span<const std::uint8_t> bytes, std::size_t at) {
  const std::uint8_t* const p = bytes.data();
  // The end is that of the piece or of the track, whichever comes first, so no event is passed
  // over that crosses either.
  const std::size_t end = at + static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() - at, chunkLeft_));
  // Tempo events count in the first track only; in later tracks they can be passed over like other
  // meta events.
  const bool tempoMapTrack = tracksStarted_ == 1;
  std::uint64_t tick = tick_;
  std::uint8_t running = runningStatus_;
  std::size_t next = at;  // where the event being read starts
  // A variable-length number at `i`, if it lies whole before `end`.
  const auto number = [&](std::size_t& i, std::uint32_t& value) {
    value = 0;
    for (unsigned count = 0; count < kLongestVariableLength && i < end; ++count) {
      const std::uint8_t byte = p[i++];
      value = value << 7 | (byte & 0x7F);
      if (byte < 0x80) return true;
    }
    return false;
  };
  // While an event of up to eight bytes fits (a channel event always does),
  // channel events go without checks of the end.
  while (end - next >= 8) {
    std::size_t i = next;
    // Delta times of one and two bytes without a branch; longer ones in a loop.
    const std::uint32_t first = p[i];
    // The masks pick one of two results. 81 48 has twoBytes 1 and gives wide, 1 << 7 | 48h = 200;
    // 60 has twoBytes 0 and gives first, 96, whatever byte follows.
    const std::uint32_t second = p[i + 1];
    const std::uint32_t twoBytes = first >> 7;
    const std::uint32_t wide = ((first & 0x7F) << 7 | (second & 0x7F));
    std::uint32_t delta = (wide & (0u - twoBytes)) | (first & (twoBytes - 1));
    i += 1 + twoBytes;
    if (twoBytes && second >= 0x80) {
      for (unsigned count = 2; p[i - 1] >= 0x80; ++count) {
        // A fifth byte is a fault. The event is left unread from its start, so that the stepwise
        // path finds and reports it.
        if (count == kLongestVariableLength) return FinishSkipping(at, next, tick, running);
        delta = delta << 7 | (p[i++] & 0x7F);
      }
    }
    // No running status in effect is status 0, which is no channel event.
    const std::uint8_t status = p[i] >= 0x80 ? p[i++] : running;
    // Meta and SysEx events go to the checked loop below. next has not moved, so that loop reads
    // the event again from its delta time.
    if (!IsChannelStatus(status)) break;
    // Program change (C0h) and channel pressure (D0h) have one data byte; the test below then
    // looks at that byte twice.
    const std::size_t count = (status & 0xE0) == 0xC0 ? 1 : 2;
    if ((p[i] | p[i + count - 1]) & 0x80) break;
    tick += delta;
    running = status;
    next = i + count;
  }
  // Takes the meta events and the last few bytes, where each read must be checked against the end.
  // A break leaves next, tick and running as they were after the last whole event.
  for (;;) {
    std::size_t i = next;
    std::uint32_t delta;
    if (i < end && p[i] < 0x80) {
      delta = p[i++];
    } else if (!number(i, delta)) {
      break;
    }
    if (i >= end) break;
    std::uint8_t status = p[i];
    if (status < 0x80) {
      if (running == 0) break;
      status = running;
    } else {
      ++i;
    }
    if (IsChannelStatus(status)) {
      const std::size_t count = static_cast<std::size_t>(ChannelDataBytes(status));
      if (end - i < count || ((p[i] | p[i + count - 1]) & 0x80)) break;
      i += count;
      running = status;
    } else if (status == kMetaEvent) {
      // The end of the track and, in the first track, a tempo change what is read afterwards, so
      // they are left to the stepwise path.
      if (i >= end || p[i] == kMetaEndOfTrack || (p[i] == kMetaTempo && tempoMapTrack)) break;
      ++i;
      std::uint32_t length;
      if (!number(i, length) || end - i < length) break;
      i += length;
    } else {
      break;
    }
    tick += delta;
    next = i;
  }
  return FinishSkipping(at, next, tick, running);
}

std::size_t MidiFileReader::FinishSkipping(std::size_t from, std::size_t to, std::uint64_t tick,
                                           std::uint8_t runningStatus) {
  tick_ = tick;
  runningStatus_ = runningStatus;
  chunkLeft_ -= to - from;
  offset_ += to - from;
  // The last event may end exactly where the track does, without an end-of-track event. No further
  // byte of this track would come to close it.
  if (chunkLeft_ == 0) EndTrack();
  return to;
}

std::optional<std::uint32_t> MidiFileReader::TakeWord(std::uint8_t byte) {
  // Four shifts push the previous word out of the 32 bits returned, so only the byte count needs
  // resetting.
  word_ = (word_ << 8) | byte;
  if (++wordBytes_ < 4) return std::nullopt;
  wordBytes_ = 0;
  return word_;
}

void MidiFileReader::EndHeader() {
  const auto field = [this](std::size_t i) {
    return static_cast<std::uint16_t>(headerBody_[i] << 8 | headerBody_[i + 1]);
  };
  const MidiHeader header{field(0), field(2), field(4)};
  if (std::string problem = fault::UnusableHeader(header); !problem.empty()) return Fail(problem);
  header_ = header;
  clock_.emplace(header.division);
  // With no tracks promised, reading is over at once and Finish finds no fault.
  phase_ = header.tracks == 0 ? Phase::kAfterLastTrack : Phase::kChunkId;
}

void MidiFileReader::BeginChunk(std::uint32_t length) {
  chunkLeft_ = length;
  if (!chunkIsTrack_) {
    // An empty chunk must not enter kSkipChunk, which counts down before it tests for zero.
    phase_ = chunkLeft_ == 0 ? Phase::kChunkId : Phase::kSkipChunk;
    return;
  }
  // Emitted before the count goes up, so the item's track counts from 0. Afterwards tracksStarted_
  // is the number from 1 used in errors, and tracksStarted_ - 1 the index.
  Emit(TrackStart{tracksStarted_, chunkOffset_, static_cast<std::uint32_t>(chunkLeft_)});
  ++tracksStarted_;
  tick_ = 0;
  runningStatus_ = 0;
  trackContentEnded_ = false;
  // Each track counts its ticks from 0 again, so the clock goes back with tick_.
  clock_->Rewind();
  phase_ = Phase::kDelta;
  if (chunkLeft_ == 0) EndTrack();
}

void MidiFileReader::EndTrack() {
  if (!trackContentEnded_) CutOpenSysex(0);
  trackContentEnded_ = true;
  // Only track chunks count towards the header's number; what follows the last of them is not
  // read.
  phase_ = tracksStarted_ >= header_->tracks ? Phase::kAfterLastTrack : Phase::kChunkId;
}

void MidiFileReader::StepInTrack(std::uint8_t byte) {
  switch (phase_) {
    case Phase::kDelta:
      if (numberBytes_ == 0) StartEvent();
      TakeVariableLength(byte, Phase::kEventStart);
      // The phase changes only with the last byte of the number, so the tick moves once for each
      // event.
      if (phase_ == Phase::kEventStart) {
        tick_ += number_;
        event_.bodyOffset = offset_ + 1;
      }
      break;
    case Phase::kEventStart: BeginEvent(byte); break;
    case Phase::kChannelData:
      if (byte & 0x80) return Fail(fault::HighChannelData(offset_));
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
      // TakeSysexByte must run first: it knows the event's last byte by dataLeft_ being 1, and
      // TakeData counts that down and may end the event.
      if (event_.status != kMetaEvent) TakeSysexByte(byte);
      TakeData(byte);
      break;
    default:  // kAfterEndOfTrack: what follows the end of the track is not read
      break;
  }
  if (phase_ == Phase::kFailed || --chunkLeft_ > 0) return;
  // A track may end only where an event could begin. A started delta time, or data whose length
  // reaches past the chunk, is a fault.
  const bool betweenEvents = (phase_ == Phase::kDelta && numberBytes_ == 0) || phase_ == Phase::kAfterEndOfTrack;
  if (!betweenEvents) {
    return Fail(fault::EventPastTrack(tracksStarted_));
  }
  EndTrack();
}

void MidiFileReader::TakeVariableLength(std::uint8_t byte, Phase next) {
  if (numberBytes_ == 0) number_ = 0;
  number_ = (number_ << 7) | (byte & 0x7F);
  // The fifth byte fails even if it would end the number. Four bytes give at most 0FFFFFFFh.
  if (++numberBytes_ > kLongestVariableLength) {
    return Fail(fault::LongNumber(offset_));
  }
  if (byte & 0x80) return;
  // Zero again before the phase changes, because a zero count in kDelta is what marks the place
  // between two events.
  numberBytes_ = 0;
  phase_ = next;
}

void MidiFileReader::BeginEvent(std::uint8_t byte) {
  // Song time in seconds is worked out only where it is shown.
  const bool timed = events_ == Events::kGiven || byte == kStartOfExclusive || byte == kEndOfExclusive;
  event_.at = {tick_, timed ? clock_->MicrosecondsAt(tick_) / 1e6 : 0};
  if (byte < 0x80) {
    // Status 0 means that no channel event has come yet in this track.
    if (runningStatus_ == 0) return Fail(fault::NoRunningStatus(offset_));
    event_.status = runningStatus_;
    event_.runningStatus = true;
    CutOpenSysex(runningStatus_);
    dataLeft_ = ChannelDataBytes(runningStatus_);
    phase_ = Phase::kChannelData;
    // Under running status this byte is already the first data byte, so it is taken here, after
    // dataLeft_ has been set.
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
    // A meta event does not cut an open SysEx message, which may go on in a later F7 event.
    phase_ = Phase::kMetaType;
  } else if (byte == kStartOfExclusive || byte == kEndOfExclusive) {
    // Running status holds across a SysEx event, as across a meta event: the
    // readers songs are played with accept it.
    if (byte == kStartOfExclusive) {
      // An F0 while a message is open cuts that one off and starts the next. An F7 cuts nothing,
      // as it may bring the rest.
      CutOpenSysex(byte);
      continued_.Begin(offset_);
      continuedAt_ = event_.at;
    }
    phase_ = Phase::kLength;
  } else {
    Fail(fault::NotAnEvent(byte, offset_));
  }
}

void MidiFileReader::BeginData() {
  dataLeft_ = number_;
  event_.dataSize = number_;
  if (event_.status == kEndOfExclusive && !continued_.active()) {
    // A message spread over several F7 events keeps the time of the event it began in.
    if (!escapes_.open()) escapeAt_ = event_.at;
    escapes_.SkipTo(offset_ + 1);
  }
  // An event without data ends here; waiting for a byte would count dataLeft_ down from zero.
  if (dataLeft_ == 0) EndEvent();
}

void MidiFileReader::TakeData(std::uint8_t byte) {
  // Only the head of the data is kept, so a long event does not fill memory; dataSize still gives
  // the full length.
  if (event_.data.size() < kEventHeadBytes) event_.data.push_back(byte);
  if (event_.status != kMetaEvent && event_.status != kStartOfExclusive && event_.status != kEndOfExclusive) {
    // Channel events carry no length, so their size is counted here; for the others BeginData has
    // set it.
    ++event_.dataSize;
  }
  if (--dataLeft_ == 0) EndEvent();
}

void MidiFileReader::TakeSysexByte(std::uint8_t byte) {
  if (continued_.active()) {
    // F7 closes the message only as the last byte of the event's data; anywhere else it is added
    // to the message like other bytes.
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
  if (tracksStarted_ == 1) {
    // The first track's tempos are entered as they are met, so the clock has them when later
    // tracks are timed.
    if (const std::optional<std::uint32_t> tempo = TempoOf(event_.status, event_.metaType, event_.data)) {
      clock_->SetTempo(tick_, *tempo);
    }
  }
  event_.end = offset_ + 1;
  const bool endOfTrack = event_.IsEndOfTrack();
  if (events_ == Events::kGiven) Emit(event_);
  if (endOfTrack) {
    // The track's content is over, so an open message is cut as at the end of input. Any bytes
    // left in the chunk are counted but not read.
    CutOpenSysex(0);
    trackContentEnded_ = true;
    phase_ = Phase::kAfterEndOfTrack;
  } else {
    phase_ = Phase::kDelta;
  }
}

// The event's buffer is used again.
void MidiFileReader::StartEvent() {
  // The buffer is moved out and back around the reset, so its memory serves the next event too.
  Bytes data = std::move(event_.data);
  data.clear();
  event_ = MidiEvent{};
  event_.data = std::move(data);
  event_.track = tracksStarted_ - 1;
  event_.offset = offset_;
}

void MidiFileReader::CutOpenSysex(std::uint8_t status) {
  if (continued_.active()) {
    // Status 0 stands for the end of the track or file, F0h for a new message, and a channel
    // status for an event that broke in.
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

void MidiFileReader::Fail(const std::string& why) {
  // The first fault stays; a later one cannot replace its text.
  if (phase_ == Phase::kFailed) return;
  error_ = why;
  phase_ = Phase::kFailed;
}

}  // namespace glowpad::sysex
