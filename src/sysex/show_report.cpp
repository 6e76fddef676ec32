// SPDX-License-Identifier: MIT
#include "sysex/show_report.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "sysex/dot_picture.h"

namespace glowpad::sysex {

namespace {

constexpr std::size_t kShortenedHead = 24;
// Messages of up to this many bytes are shown whole.
constexpr std::size_t kShownWhole = 32;
// A request's size follows its address, as a display message's text does.
constexpr std::size_t kBodyIndex = 8;

const char kShortTextNote[] = "units with control ROM 2.x keep the rest of the previous message; --pad avoids it";
const char kShortGsTextNote[] = "not every receiver takes fewer than 32 characters; --model sc55 always sends 32";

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
    case kYamaha: return "Yamaha (43h)";
    case 0x7E: return "universal non-real-time (7Eh)";
    case 0x7F: return "universal real-time (7Fh)";
    default: return HexByte(maker[0]);
  }
}

std::string RolandModelText(std::uint8_t model) {
  switch (model) {
    case kMt32: return "MT-32 (16h)";
    case 0x42: return "GS (42h)";
    case kSc55Display: return "SC-55 display (45h)";
    default: return HexByte(model);
  }
}

std::string YamahaModelText(std::uint8_t model) { return model == kXg ? "XG (4Ch)" : HexByte(model); }

// The address of a display message, named.
std::string AddressText(const ParsedMessage& message) {
  const std::string address = HexBytes(*message.address);
  switch (message.Display()) {
    case DisplayKind::kMt32Text:
    case DisplayKind::kGsText: return address + " (display text)";
    case DisplayKind::kGsPicture: return address + " (dot picture)";
    case DisplayKind::kXgLetters: return address + " (display letters)";
    default: return address;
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
  if (message.size <= kShownWhole) return HexBytes(message.head);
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

std::string HighByteText(const ParsedMessage& message) {
  return "the data byte " + HexByte(message.highByte) + " at " + ByteText(*message.highByteOffset) + " is above 7Fh";
}

std::string ChecksumText(const ParsedMessage& message) {
  if (message.checksum == ChecksumVerdict::kOk) return "ok";
  if (message.checksum == ChecksumVerdict::kBad) {
    return "bad (expected " + HexBytes(std::span(&message.expectedChecksum, 1)) + ")";
  }
  return "missing (too short for an address and a checksum)";
}

// A display cell as an MT-32 draws it: ASCII, except where its character
// set has a sign of its own.
std::string Mt32Cell(std::uint8_t byte) {
  switch (byte) {
    case 0x5C: return "\u00A5";  // yen sign
    case 0x7E: return "\u2192";  // right arrow
    case 0x7F: return "\u2190";  // left arrow
    default: break;
  }
  if (byte < 0x20 || byte > 0x7F) return "\u00B7";
  return std::string(1, static_cast<char>(byte));
}

// The other displays' cells: ASCII, anything else a dot.
std::string AsciiCell(std::uint8_t byte) {
  if (byte < 0x20 || byte > 0x7E) return "\u00B7";
  return std::string(1, static_cast<char>(byte));
}

const std::string kIndent(15, ' ');

// The text in a frame of `width` cells, and what the unit makes of a
// shorter or longer one.
std::string DisplayText(const ParsedMessage& message) {
  const bool mt32 = message.Display() == DisplayKind::kMt32Text;
  const std::size_t width = mt32 ? kDisplayWidth : kWideDisplayWidth;
  const std::uint64_t size = *message.dataSize;
  const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(size, width));
  const std::size_t first = message.DataIndex();
  std::string cells;
  for (std::size_t i = 0; i < length; ++i) {
    cells += mt32 ? Mt32Cell(message.head[first + i]) : AsciiCell(message.head[first + i]);
  }
  cells.append(width - length, ' ');
  const std::string rule = "+" + std::string(width, '-') + "+";
  std::string text = Line("display", rule) + kIndent + "|" + cells + "|\n" + kIndent + rule + "\n";
  if (size < width && mt32) text += kIndent + kShortTextNote + "\n";
  if (size < width && message.Display() == DisplayKind::kGsText) text += kIndent + kShortGsTextNote + "\n";
  if (size > width) {
    text += kIndent + "the display has " + std::to_string(width) + " cells; the other " +
            std::to_string(size - width) + " characters are not shown\n";
  }
  return text;
}

// Two rows of dots a character cell: the upper one, the lower one, both.
std::string DotCell(bool upper, bool lower) {
  if (upper && lower) return "\u2588";
  if (upper) return "\u2580";
  if (lower) return "\u2584";
  return " ";
}

std::string PictureText(const ParsedMessage& message) {
  if (*message.dataSize != kPictureBytes) {
    return Line("picture", "not drawn: a dot picture has 64 bytes of data");
  }
  const auto data = std::span(message.head).subspan(message.DataIndex()).first<kPictureBytes>();
  const DotPicture dots = DotsOf(data);
  const std::string rule = "+" + std::string(kPictureSide, '-') + "+";
  std::string text = Line("picture", rule);
  for (std::size_t row = 0; row < kPictureSide; row += 2) {
    text += kIndent + "|";
    for (std::size_t column = 0; column < kPictureSide; ++column) {
      text += DotCell(dots[row][column], dots[row + 1][column]);
    }
    text += "|\n";
  }
  return text + kIndent + rule + "\n";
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
  if (message.model) text += Line("model", RolandModelText(*message.model));
  if (message.command) text += Line("command", CommandText(*message.command));
  if (message.address) text += Line("address", AddressText(message));
  if (const std::optional<std::uint64_t> asked = RequestedSize(message)) {
    text += Line("size", Count(*asked, "byte", "bytes") + " asked for");
  } else if (message.dataSize) {
    text += Line("data", Count(*message.dataSize, "byte", "bytes"));
  }
  if (message.checksum != ChecksumVerdict::kNotChecked) text += Line("checksum", ChecksumText(message));
  return text;
}

std::string YamahaText(const ParsedMessage& message) {
  std::string text;
  if (message.deviceId) {
    std::string device = HexByte(*message.deviceId);
    if ((*message.deviceId & 0xF0) == kXgParameterChange) {
      device += " (parameter change, device number " + std::to_string(*message.deviceId & 0x0F) + ")";
    }
    text += Line("device ID", device);
  }
  if (message.model) text += Line("model", YamahaModelText(*message.model));
  if (message.address) text += Line("address", AddressText(message));
  if (message.dataSize) text += Line("data", Count(*message.dataSize, "byte", "bytes"));
  return text;
}

// What a valid display message shows.
std::string ShownText(const ParsedMessage& message) {
  if (!message.Valid()) return "";
  switch (message.Display()) {
    case DisplayKind::kMt32Text:
    case DisplayKind::kGsText:
    case DisplayKind::kXgLetters: return DisplayText(message);
    case DisplayKind::kGsPicture: return PictureText(message);
    default: return "";
  }
}

std::string JunkText(const JunkRun& junk, const std::string& where) {
  const std::uint64_t size = junk.end - junk.start;
  return "  junk at " + where + ": " + Count(size, "byte", "bytes") + ": " + HexBytes(junk.head) +
         (size > junk.head.size() ? " ...\n" : "\n");
}

}  // namespace

std::string InvalidReason(const ParsedMessage& message, bool midi) {
  if (message.ending != MessageEnd::kEndOfExclusive) return EndingText(message, midi);
  if (message.highByteOffset) return HighByteText(message);
  if (message.checksum == ChecksumVerdict::kBad || message.checksum == ChecksumVerdict::kMissing) {
    return "checksum " + ChecksumText(message);
  }
  return "";
}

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
  if (message.maker == Bytes{kYamaha}) text += YamahaText(message);
  if (message.ending != MessageEnd::kEndOfExclusive) text += Line("problem", EndingText(message, midi_));
  if (message.highByteOffset) text += Line("problem", HighByteText(message));
  text += ShownText(message);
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
