// SPDX-License-Identifier: MIT
// Standard MIDI Files: a writer for a sequence of System Exclusive messages,
// and a streaming reader (formats 0 and 1) that keeps bounded state however
// long a track is. Pure: bytes in, bytes or findings out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "sysex/display_message.h"
#include "sysex/sysex_stream.h"

namespace glowpad::sysex {

inline constexpr std::uint8_t kMetaEvent = 0xFF;
inline constexpr std::uint8_t kMetaTempo = 0x51;
inline constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
// The tempo a file has until its first tempo event: 120 quarter notes a minute.
inline constexpr std::uint32_t kDefaultTempo = 500000;

// A point of a song: its tick and the seconds from the start.
struct SongTime {
  std::uint64_t tick = 0;
  double seconds = 0;

  bool operator==(const SongTime&) const = default;
};

// Appends `value` (at most 0FFFFFFFh) as a variable-length quantity.
void AppendVariableLength(Bytes& out, std::uint32_t value);

// Appends `message` (which starts with F0) as the body of a SysEx event:
// F0, the length of the rest, the rest.
void AppendSysexEvent(Bytes& out, std::span<const std::uint8_t> message);

// A format 0 file with one track: a tempo, each message (each starting with
// F0) as a SysEx event, `intervalMs` apart, the first at 0, then the end of
// the track. One tick is one millisecond.
Bytes SysexSequenceFile(const std::vector<Bytes>& messages, unsigned intervalMs);

// Song time of ticks: the division of the header and the tempo changes of the
// track that holds the tempo map, fed in the order of their ticks.
class SongClock {
 public:
  // `division` as in the header: ticks per quarter note, or with its top bit
  // set, frames per second (negated) and ticks per frame.
  explicit SongClock(std::uint16_t division);
  static bool UsableDivision(std::uint16_t division);

  // A tempo change at `tick` (not before the last one); a tempo of 0 is ignored.
  void SetTempo(std::uint64_t tick, std::uint32_t microsecondsPerQuarter);
  // Back to the start of the song, keeping the tempo map, for the next track.
  void Rewind() { cursor_ = 0; }
  // Microseconds from the start of the song to `tick` (ticks asked for in
  // increasing order since the last Rewind).
  double MicrosecondsAt(std::uint64_t tick);
  // The tick nearest to `microseconds`, by the tempo changes fed so far.
  std::uint64_t TickAt(double microseconds);

 private:
  struct TempoPoint {
    std::uint64_t tick;
    double microseconds;
    std::uint32_t tempo;
  };
  double TicksPerMicrosecond(const TempoPoint& point) const;
  const TempoPoint& PointFor(std::uint64_t tick);

  double ticksPerQuarter_ = 0;  // metrical time
  double ticksPerSecond_ = 0;   // time code (tempo plays no part)
  std::vector<TempoPoint> points_;
  std::size_t cursor_ = 0;
};

struct MidiHeader {
  std::uint16_t format = 0;
  std::uint16_t tracks = 0;
  std::uint16_t division = 0;
};

// A track chunk begins.
struct TrackStart {
  std::size_t track = 0;     // 0 for the first
  std::uint64_t offset = 0;  // of its "MTrk"
  std::uint32_t length = 0;  // of its data, as the chunk header says

  bool operator==(const TrackStart&) const = default;
};

// Any event of a track.
struct MidiEvent {
  std::size_t track = 0;
  SongTime at;
  std::uint64_t offset = 0;      // of its delta time
  std::uint64_t bodyOffset = 0;  // just past its delta time
  std::uint64_t end = 0;         // just past its last byte
  std::uint8_t status = 0;       // channel 80h..EFh, F0h, F7h or meta FFh
  bool runningStatus = false;    // a channel event without its status byte
  std::uint8_t metaType = 0;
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

class MidiFileReader {
 public:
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
  void Emit(MidiItem item) { items_.push_back(std::move(item)); }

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

// A whole file, fed in the given pieces: its items and why it cannot be read.
struct MidiReading {
  std::vector<MidiItem> items;
  std::string error;
};
MidiReading ReadMidiFile(const std::vector<std::span<const std::uint8_t>>& pieces);

}  // namespace glowpad::sysex
