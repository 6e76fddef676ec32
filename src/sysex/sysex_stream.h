// SPDX-License-Identifier: MIT
// Reads System Exclusive messages back out of a byte stream, as a MIDI device
// would receive them: fed in chunks of any size, it keeps only a short head
// and tail of each message and the running sums its verdicts need, so a file
// of any size is read in bounded memory. Pure: bytes in, findings out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "sysex/display_message.h"

namespace glowpad::sysex {

// How a message ended.
enum class MessageEnd {
  kEndOfExclusive,  // with its F7
  kEndOfInput,      // the data ended before an F7
  kNextStart,       // an F0 started the next message before an F7
  kStatusByte,      // another status byte came before an F7
};

enum class ChecksumVerdict {
  kNotChecked,  // not a Roland DT1/RQ1, or the message was cut
  kOk,
  kBad,
  kMissing,  // a DT1/RQ1 too short to hold its address and checksum
};

// Bytes kept of the start of a message: the whole of the longest display
// message (the SC-55's dot picture, 74 bytes).
inline constexpr std::size_t kHeadBytes = 80;
inline constexpr std::size_t kTailBytes = 4;
// Bytes kept of a run of junk.
inline constexpr std::size_t kJunkHeadBytes = 16;

struct ParsedMessage {
  std::uint64_t start = 0;  // offset of its F0
  std::uint64_t end = 0;    // offset just past its last byte (its F7, if it has one)
  std::uint64_t size = 0;   // bytes it has, F0 and F7 included
  MessageEnd ending = MessageEnd::kEndOfExclusive;
  std::uint8_t cutBy = 0;  // the byte that cut it (kNextStart, kStatusByte)
  Bytes head;              // its first kHeadBytes bytes
  Bytes tail;              // its last kTailBytes bytes (fewer when it is shorter)
  Bytes whole;             // all its bytes, when the reader keeps them (see KeepWhole)
  Bytes maker;             // one byte, or three for the extended IDs (00 xx yy)

  // Roland (41h) and Yamaha (43h) messages: the bytes after the maker,
  // where present. A Roland message has a command byte; a Yamaha message
  // says what it is in the high four bits of its device byte.
  std::optional<std::uint8_t> deviceId;
  std::optional<std::uint8_t> model;
  std::optional<std::uint8_t> command;
  // Roland DT1 and RQ1: the three-byte address, the bytes between it and the
  // checksum, and the checksum's verdict. Yamaha parameter changes: the
  // address and the bytes after it (they have no checksum).
  std::optional<Address> address;
  std::optional<std::uint64_t> dataSize;
  ChecksumVerdict checksum = ChecksumVerdict::kNotChecked;
  std::uint8_t expectedChecksum = 0;

  // The first data byte above 7Fh, where one is (in a length-delimited
  // container such as a MIDI file event; in a byte stream it cuts the message).
  std::optional<std::uint64_t> highByteOffset;
  std::uint8_t highByte = 0;

  // Complete, with a right checksum where it has one and 7-bit data.
  bool Valid() const;
  // An MT-32 DT1 to the display address: its data is the display text.
  bool IsDisplayMessage() const;
  // A one-byte maker ID.
  bool MakerIs(std::uint8_t id) const { return maker.size() == 1 && maker[0] == id; }
  // Which display message it is, whatever its data's size.
  DisplayKind Display() const;
  // Its row of the display table; nullptr when it is no display message.
  const DisplayRow* Row() const;
  // Where its data starts: after F0, the header bytes and the address.
  std::size_t DataIndex() const;

  bool operator==(const ParsedMessage&) const = default;
};

// Bytes that belong to no message.
struct JunkRun {
  std::uint64_t start = 0;  // offset of its first byte
  std::uint64_t end = 0;    // offset just past its last byte
  std::uint64_t size = 0;   // its bytes (fewer than end - start where a container has gaps)
  Bytes head;               // its first kJunkHeadBytes bytes

  bool operator==(const JunkRun&) const = default;
};

using StreamItem = std::variant<ParsedMessage, JunkRun>;

// Takes what a parser reads, as it ends. A message handed over is valid only
// during the call.
class StreamSink {
 public:
  virtual ~StreamSink() = default;
  virtual void OnMessage(const ParsedMessage& message) = 0;
  virtual void OnJunk(const JunkRun& junk) = 0;
};

// Collects one message byte by byte and judges it when it ends.
class MessageBuilder {
 public:
  // Keep every byte of each message in `whole`, for sending it.
  void KeepWhole() { keepWhole_ = true; }
  bool active() const { return active_; }
  // The F0 at `offset` starts a message.
  void Begin(std::uint64_t offset);
  // One byte of the message after its F0, not its final F7.
  void Add(std::uint8_t byte, std::uint64_t offset);
  // Bytes of the message after its F0, all data bytes (00h to 7Fh).
  void AddDataBytes(std::span<const std::uint8_t> bytes);
  // The message ends: with its F7 at `offset` (kEndOfExclusive), or cut just
  // before `offset` by `cutBy`. The message stays valid until the next Begin.
  const ParsedMessage& Finish(MessageEnd ending, std::uint64_t offset, std::uint8_t cutBy = 0);

 private:
  void Keep(std::uint8_t byte);

  bool active_ = false;
  bool keepWhole_ = false;
  ParsedMessage message_;
  std::array<std::uint8_t, kTailBytes> tail_{};
  // Sum of the bytes from the address on (mod 128) and the last of them,
  // which is the checksum once the message ends.
  unsigned sumFromAddress_ = 0;
  std::uint8_t lastByte_ = 0;
};

// Splits a byte stream into messages and junk.
class SysexStreamParser {
 public:
  // The first byte fed is at `firstOffset` (for streams inside a container).
  explicit SysexStreamParser(std::uint64_t firstOffset = 0) : offset_(firstOffset) {}

  // Keep every byte of each message, for sending it.
  void KeepWholeMessages() { message_.KeepWhole(); }

  // What ends in `bytes` goes to `sink`.
  void Feed(std::span<const std::uint8_t> bytes, StreamSink& sink);
  // Jumps to `offset` for the next byte fed (the next piece of a container).
  void SkipTo(std::uint64_t offset) { offset_ = offset; }
  // A message or junk has begun and not ended yet.
  bool open() const { return message_.active() || junk_.has_value(); }
  // The input ended: a message still open is cut, junk still open ends.
  void Finish(StreamSink& sink);

  // The same, keeping what ended for TakeItems.
  void Feed(std::span<const std::uint8_t> bytes) { Feed(bytes, collected_); }
  void Finish() { Finish(collected_); }
  // What has ended so far, in stream order; taking it frees its memory.
  std::vector<StreamItem> TakeItems();

 private:
  class Collector : public StreamSink {
   public:
    void OnMessage(const ParsedMessage& message) override { items.emplace_back(message); }
    void OnJunk(const JunkRun& junk) override { items.emplace_back(junk); }
    std::vector<StreamItem> items;
  };

  // The data bytes from `at` on, up to the next status byte; returns where that is.
  std::size_t TakeDataBytes(std::span<const std::uint8_t> bytes, std::size_t at);
  std::size_t TakeJunk(std::span<const std::uint8_t> bytes, std::size_t at);
  void EndJunk(StreamSink& sink);

  std::uint64_t offset_;
  MessageBuilder message_;
  std::optional<JunkRun> junk_;
  Collector collected_;
};

// A whole byte string at once.
std::vector<StreamItem> ParseSysexStream(std::span<const std::uint8_t> bytes);

}  // namespace glowpad::sysex
