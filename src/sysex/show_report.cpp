// SPDX-License-Identifier: MIT
#include "sysex/show_report.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace glowpad::sysex {

namespace {

constexpr std::size_t kShortenedHead = 24;
// What follows the address of a DT1 or RQ1 (a display message's text, a
// request's size) starts after F0, the four header bytes and the three
// address bytes.
constexpr std::size_t kBodyIndex = 8;

const char kShortTextNote[] = "units with control ROM 2.x keep the rest of the previous message; --pad avoids it";

std::string Count(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Line(const char* label, const std::string& value) {
  std::string line = "    ";
  line += label;
  line.resize(15, ' ');
  return line + value + "\n";
}

std::string SongTimeText(const SongTime& at, std::size_t track) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f s", at.seconds);
  return std::string(seconds) + " (track " + std::to_string(track + 1) + ", tick " + std::to_string(at.tick) + ")";
}

std::string ByteText(std::uint64_t offset) { return "byte " + std::to_string(offset); }

std::string MakerText(const Bytes& maker) {
  if (maker.size() > 1) return HexBytes(maker) + "h";
  switch (maker[0]) {
    case kRoland: return "Roland (41h)";
    case 0x7E: return "universal non-real-time (7Eh)";
    case 0x7F: return "universal real-time (7Fh)";
    default: return HexByte(maker[0]);
  }
}

std::string ModelText(std::uint8_t model) {
  switch (model) {
    case kMt32: return "MT-32 (16h)";
    case 0x42: return "GS (42h)";
    case 0x45: return "SC-55 (45h)";
    default: return HexByte(model);
  }
}

std::string CommandText(std::uint8_t command) {
  switch (command) {
    case kDataSet: return "DT1 (12h)";
    case kDataRequest: return "RQ1 (11h)";
    default: return HexByte(command);
  }
}

std::string ShownBytes(const ParsedMessage& message) {
  if (message.size <= kHeadBytes) return HexBytes(message.head);
  return HexBytes(std::span(message.head).first(kShortenedHead)) + " ... " + HexBytes(message.tail);
}

std::string EndingText(const ParsedMessage& message, bool midi) {
  switch (message.ending) {
    case MessageEnd::kNextStart: return "missing F7: the F0 at " + ByteText(message.end) + " starts another message";
    case MessageEnd::kStatusByte:
      return "missing F7: the status byte " + HexByte(message.cutBy) + " at " + ByteText(message.end) +
             " ends it (data bytes are 00 to 7F)";
    default: return midi ? "missing F7: its events end first" : "missing F7: the file ends first";
  }
}

std::string ChecksumText(const ParsedMessage& message) {
  if (message.checksum == ChecksumVerdict::kOk) return "ok";
  if (message.checksum == ChecksumVerdict::kBad) {
    return "bad (expected " + HexBytes(std::span(&message.expectedChecksum, 1)) + ")";
  }
  return "missing (too short for an address and a checksum)";
}

// A display cell as the unit draws it: ASCII, except where its character
// set has a sign of its own.
std::string DisplayCell(std::uint8_t byte) {
  switch (byte) {
    case 0x5C: return "\u00A5";  // yen sign
    case 0x7E: return "\u2192";  // right arrow
    case 0x7F: return "\u2190";  // left arrow
    default: break;
  }
  if (byte < 0x20 || byte > 0x7F) return "\u00B7";
  return std::string(1, static_cast<char>(byte));
}

std::string DisplayText(const ParsedMessage& message) {
  const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(*message.dataSize, kDisplayWidth));
  std::string cells;
  for (std::size_t i = 0; i < length; ++i) cells += DisplayCell(message.head[kBodyIndex + i]);
  cells.append(kDisplayWidth - length, ' ');
  const std::string rule = "+" + std::string(kDisplayWidth, '-') + "+";
  const std::string indent(15, ' ');
  std::string text = Line("display", rule) + indent + "|" + cells + "|\n" + indent + rule + "\n";
  if (*message.dataSize < kDisplayWidth) text += indent + kShortTextNote + "\n";
  if (*message.dataSize > kDisplayWidth) {
    text += indent + "the display has 20 cells; the other " + std::to_string(*message.dataSize - kDisplayWidth) +
            " characters are not shown\n";
  }
  return text;
}

// An RQ1's three bytes after the address are no data but the size it asks
// for, seven bits a byte, as the address is.
std::optional<std::uint64_t> RequestedSize(const ParsedMessage& message) {
  if (message.command != kDataRequest || message.dataSize != 3u || message.head.size() < kBodyIndex + 3) {
    return std::nullopt;
  }
  std::uint64_t size = 0;
  for (std::size_t i = kBodyIndex; i < kBodyIndex + 3; ++i) size = size << 7 | message.head[i];
  return size;
}

std::string RolandText(const ParsedMessage& message) {
  std::string text;
  if (message.deviceId) text += Line("device ID", HexByte(*message.deviceId));
  if (message.model) text += Line("model", ModelText(*message.model));
  if (message.command) text += Line("command", CommandText(*message.command));
  if (message.address) text += Line("address", HexBytes(*message.address));
  if (const std::optional<std::uint64_t> asked = RequestedSize(message)) {
    text += Line("size", Count(*asked, "byte", "bytes") + " asked for");
  } else if (message.dataSize) {
    text += Line("data", Count(*message.dataSize, "byte", "bytes"));
  }
  if (message.checksum != ChecksumVerdict::kNotChecked) text += Line("checksum", ChecksumText(message));
  return text;
}

std::string JunkText(const JunkRun& junk, const std::string& where) {
  const std::uint64_t size = junk.end - junk.start;
  return "  junk at " + where + ": " + Count(size, "byte", "bytes") + ": " + HexBytes(junk.head) +
         (size > junk.head.size() ? " ...\n" : "\n");
}

}  // namespace

ShowReport::ShowReport(std::string name) : name_(std::move(name)), midi_(IsMidiFileName(name_)) {}

std::string ShowReport::Heading() {
  if (headed_) return "";
  headed_ = true;
  return name_ + "\n";
}

std::string ShowReport::MessageText(const ParsedMessage& message, const std::string& where) {
  ++messages_;
  if (!message.Valid()) ++invalid_;
  std::string text = "  message " + std::to_string(messages_) + " at " + where + ": " +
                     Count(message.size, "byte", "bytes") + (message.Valid() ? ", valid\n" : ", not valid\n") +
                     Line("bytes", ShownBytes(message));
  if (!message.maker.empty()) text += Line("maker", MakerText(message.maker));
  if (message.maker == Bytes{kRoland}) text += RolandText(message);
  if (message.ending != MessageEnd::kEndOfExclusive) text += Line("problem", EndingText(message, midi_));
  if (message.highByteOffset) {
    text += Line("problem", "the data byte " + HexByte(message.highByte) + " at " + ByteText(*message.highByteOffset) +
                                " is above 7Fh");
  }
  if (message.IsDisplayMessage() && message.Valid()) text += DisplayText(message);
  return text;
}

std::string ShowReport::TextFor(const StreamItem& item) {
  if (const auto* message = std::get_if<ParsedMessage>(&item)) {
    return MessageText(*message, ByteText(message->start));
  }
  const auto& junk = std::get<JunkRun>(item);
  return JunkText(junk, ByteText(junk.start));
}

std::string ShowReport::TextFor(MidiItem& item) {
  if (const auto* sysex = std::get_if<MidiSysex>(&item)) {
    return MessageText(sysex->message, SongTimeText(sysex->at, sysex->track));
  }
  if (const auto* junk = std::get_if<MidiJunk>(&item)) return JunkText(junk->junk, SongTimeText(junk->at, junk->track));
  return "";
}

std::string ShowReport::Feed(std::span<const std::uint8_t> bytes) {
  std::string text = Heading();
  if (midi_) {
    midiReader_.Feed(bytes);
    for (MidiItem& item : midiReader_.TakeItems()) text += TextFor(item);
  } else {
    stream_.Feed(bytes);
    for (const StreamItem& item : stream_.TakeItems()) text += TextFor(item);
  }
  return text;
}

std::string ShowReport::Summary() {
  std::string counts;
  if (messages_ == 0) {
    counts = "no System Exclusive message";
  } else if (messages_ == 1) {
    counts = invalid_ == 0 ? "1 message, valid" : "1 message, not valid";
  } else {
    counts = std::to_string(messages_) + " messages, " +
             (invalid_ == 0 ? std::string("all valid") : std::to_string(invalid_) + " not valid");
  }
  return name_ + ": " + counts + "\n";
}

std::string ShowReport::Finish() {
  std::string text = Feed({});
  if (midi_) {
    midiReader_.Finish();
    for (MidiItem& item : midiReader_.TakeItems()) text += TextFor(item);
    if (!midiReader_.error().empty()) return text + CannotRead(midiReader_.error());
    valid_ = invalid_ == 0;
  } else {
    stream_.Finish();
    for (const StreamItem& item : stream_.TakeItems()) text += TextFor(item);
    // A raw file is there to hold messages: one with none is of no use.
    valid_ = messages_ > 0 && invalid_ == 0;
  }
  return text + Summary();
}

std::string ShowReport::Interrupted() {
  valid_ = false;
  return headed_ ? Summary() : "";
}

std::string ShowReport::CannotRead(std::string_view reason) {
  valid_ = false;
  if (messages_ == 0) return Heading() + name_ + ": cannot be read: " + std::string(reason) + "\n";
  return Heading() + Summary() + name_ + ": cannot be read further: " + std::string(reason) + "\n";
}

}  // namespace glowpad::sysex
