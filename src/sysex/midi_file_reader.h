// SPDX-License-Identifier: MIT
// A streaming reader of Standard MIDI Files (formats 0 and 1): fed the file in
// pieces of any size, it keeps bounded state however long a track is, and
// gives every event, the System Exclusive messages of the SysEx events and
// the bytes of F7 escapes that belong to no message. Pure: bytes in,
// findings out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "sysex/display_message.h"
#include "sysex/midi_file.h"
#include "sysex/song_clock.h"
#include "sysex/sysex_stream.h"

namespace glowpad::sysex {

// Any event of a track.
struct MidiEvent : EventPlace {
  SongTime at;
  std::uint64_t dataSize = 0;  // bytes after the status (and meta type and length)
  Bytes data;                  // the first kEventHeadBytes of them

  bool operator==(const MidiEvent&) const = default;
};
inline constexpr std::size_t kEventHeadBytes = 16;

// A System Exclusive message read from SysEx events (F0 form, F7 escapes).
struct MidiSysex {
  std::size_t track = 0;
  SongTime at;            // of the event it starts in
  ParsedMessage message;  // offsets are those of its bytes in the file

  bool operator==(const MidiSysex&) const = default;
};

// Bytes of F7 escape events that belong to no message.
struct MidiJunk {
  std::size_t track = 0;
  SongTime at;
  JunkRun junk;

  bool operator==(const MidiJunk&) const = default;
};

using MidiItem = std::variant<TrackStart, MidiEvent, MidiSysex, MidiJunk>;

class MidiFileReader;

// A whole file, fed in the given pieces: its items and why it cannot be read.
struct MidiReading {
  std::vector<MidiItem> items;
  std::string error;
};
MidiReading ReadMidiFile(const std::vector<std::span<const std::uint8_t>>& pieces, bool eventsGiven = true);

class MidiFileReader {
 public:
  // Whether every event is an item, or only the track starts, the SysEx
  // messages and the junk (which a reader that skips the rest reads faster).
  enum class Events { kGiven, kLeftOut };
  explicit MidiFileReader(Events events = Events::kGiven) : events_(events) {}

  // Keep every byte of each System Exclusive message, for sending it.
  void KeepWholeMessages() {
    continued_.KeepWhole();
    escapes_.KeepWholeMessages();
  }
  void Feed(std::span<const std::uint8_t> bytes);
  // The file ended.
  void Finish();
  // What has been read so far, in file order; taking it frees its memory.
  std::vector<MidiItem> TakeItems();

  // Nothing more can be read: a fault, or the last track has ended.
  bool Done() const { return phase_ == Phase::kFailed || phase_ == Phase::kAfterLastTrack; }
  const std::optional<MidiHeader>& header() const { return header_; }
  // Why the file cannot be read further; empty while it reads well. Items
  // read before the fault are still given.
  const std::string& error() const { return error_; }

 private:
  enum class Phase {
    kHeaderId,
    kHeaderLength,
    kHeaderBody,
    kChunkId,
    kChunkLength,
    kSkipChunk,
    kDelta,
    kEventStart,
    kChannelData,
    kMetaType,
    kLength,
    kData,
    kAfterEndOfTrack,
    kAfterLastTrack,
    kFailed,
  };

  bool CanSkipInPlace() const;
  std::size_t SkipWholeEvents(std::span<const std::uint8_t> bytes, std::size_t at);
  // The events from `from` to `to` are passed over: `tick` and `runningStatus` after them.
  std::size_t FinishSkipping(std::size_t from, std::size_t to, std::uint64_t tick, std::uint8_t runningStatus);
  void Step(std::uint8_t byte);
  void StepInTrack(std::uint8_t byte);
  void Fail(const std::string& why);
  // The four-byte word that `byte` completes, if it completes one.
  std::optional<std::uint32_t> TakeWord(std::uint8_t byte);
  void EndHeader();
  void BeginChunk(std::uint32_t length);
  void EndTrack();
  void TakeVariableLength(std::uint8_t byte, Phase next);
  void BeginEvent(std::uint8_t byte);
  void BeginData();
  void TakeData(std::uint8_t byte);
  void TakeSysexByte(std::uint8_t byte);
  void EndEvent();
  // The SysEx message still open in the track, cut by `status` (0: the track ended).
  void CutOpenSysex(std::uint8_t status);
  void EmitEscapeItems();
  void StartEvent();
  void Emit(MidiItem item) { items_.push_back(std::move(item)); }

  const Events events_;
  Phase phase_ = Phase::kHeaderId;
  std::string error_;
  std::vector<MidiItem> items_;
  std::uint64_t offset_ = 0;  // of the byte being read

  // A four-byte big-endian word or chunk ID being read.
  std::uint32_t word_ = 0;
  unsigned wordBytes_ = 0;
  bool chunkIsTrack_ = false;
  std::uint64_t chunkOffset_ = 0;
  std::uint64_t chunkLeft_ = 0;  // bytes of the chunk not yet read
  std::optional<MidiHeader> header_;
  Bytes headerBody_;
  std::optional<SongClock> clock_;
  std::size_t tracksStarted_ = 0;

  // The track being read.
  std::uint64_t tick_ = 0;
  std::uint8_t runningStatus_ = 0;  // 0: none in effect
  std::uint32_t number_ = 0;        // variable-length number being read
  unsigned numberBytes_ = 0;
  MidiEvent event_;
  std::uint64_t dataLeft_ = 0;
  bool trackContentEnded_ = false;

  // A message begun in an F0 event that had no F7, continued by F7 events.
  MessageBuilder continued_;
  SongTime continuedAt_;
  // The bytes of F7 escape events, as a device receives them.
  SysexStreamParser escapes_;
  SongTime escapeAt_;  // where its open message or junk began
};

}  // namespace glowpad::sysex
