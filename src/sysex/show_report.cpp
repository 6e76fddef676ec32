// SPDX-License-Identifier: MIT
#include "sysex/show_report.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <cstdio>
#include <optional>

#include "sysex/dot_picture.h"
#include "sysex/file_messages.h"

namespace glowpad::sysex {

namespace {

constexpr std::size_t kShortenedHead = 24;
// Messages of up to this many bytes are shown whole.
constexpr std::size_t kShownWhole = 32;
// The bytes that decide how a file is read: "MThd" or not.
constexpr std::size_t kDecidingBytes = 4;

// The labels of a message's lines, each padded to its value's column.
constexpr std::string_view kBytesLabel = "    bytes      ";
constexpr std::string_view kMakerLabel = "    maker      ";
constexpr std::string_view kDeviceLabel = "    device ID  ";
constexpr std::string_view kModelLabel = "    model      ";
constexpr std::string_view kCommandLabel = "    command    ";
constexpr std::string_view kAddressLabel = "    address    ";
constexpr std::string_view kDataLabel = "    data       ";
constexpr std::string_view kSizeLabel = "    size       ";
constexpr std::string_view kChecksumLabel = "    checksum   ";
constexpr std::string_view kProblemLabel = "    problem    ";
constexpr std::string_view kDisplayLabel = "    display    ";
constexpr std::string_view kIndent = "               ";
constexpr std::string_view kPictureLabel = "    picture    ";
constexpr std::string_view kShortTextNote =
    "units with control ROM 2.x keep the rest of the previous message; --pad avoids it";
constexpr std::string_view kShortGsTextNote =
    "not every receiver takes fewer than 32 characters; --model sc55 always sends 32";

// The most any message's text takes (its lines, the display with cells of
// three bytes, two problems); a junk run's takes less.
constexpr std::size_t kMostMessageText = 4096;

// A known message's place: by its size, its third byte (a device ID) and its
// last but one (a checksum), which tell most messages of a file apart.
std::size_t PlaceOf(const Bytes& bytes) {
  if (bytes.size() < 3) return bytes.size();
  return bytes.size() * 31 + bytes[2] * 7u + bytes[bytes.size() - 2];
}

// Each writer puts its text at `p` and moves `p` past it.
void Put(char*& p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  p += text.size();
}

void Put(char*& p, char c) { *p++ = c; }

// Two digits at a time, from the right.
void PutNumber(char*& p, std::uint64_t n) {
  static constexpr auto kPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
      pairs[2 * i] = static_cast<char>('0' + i / 10);
      pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
  }();
  char digits[20];
  char* end = digits + sizeof digits;
  char* q = end;
  while (n >= 100) {
    q -= 2;
    std::memcpy(q, &kPairs[2 * (n % 100)], 2);
    n /= 100;
  }
  if (n >= 10) {
    q -= 2;
    std::memcpy(q, &kPairs[2 * n], 2);
  } else {
    *--q = static_cast<char>('0' + n);
  }
  std::memcpy(p, q, static_cast<std::size_t>(end - q));
  p += end - q;
}

// Each byte as its two digits and a space, written four bytes at a time; the
// last space is taken back.
void PutHex(char*& p, std::span<const std::uint8_t> bytes) {
  static constexpr auto kCells = [] {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::array<std::array<char, 4>, 256> cells{};
    for (int i = 0; i < 256; ++i) cells[i] = {kDigits[i >> 4], kDigits[i & 0x0F], ' ', ' '};
    return cells;
  }();
  if (bytes.empty()) return;
  for (std::uint8_t byte : bytes) {
    std::memcpy(p, kCells[byte].data(), 4);
    p += 3;
  }
  --p;
}

void PutHexByte(char*& p, std::uint8_t byte) {
  PutHex(p, std::span(&byte, 1));
  Put(p, 'h');
}

void PutCount(char*& p, std::uint64_t n, std::string_view one, std::string_view many) {
  PutNumber(p, n);
  Put(p, ' ');
  Put(p, n == 1 ? one : many);
}

void PutByteOffset(char*& p, std::uint64_t offset) {
  Put(p, "byte ");
  PutNumber(p, offset);
}

// Where a message or junk is: in the song for a MIDI file's (`inSong`, a
// MidiSysex or MidiJunk), at its `offset` for a raw file's.
template <typename InSong>
void PutPlace(char*& p, const InSong* inSong, std::uint64_t offset) {
  if (inSong == nullptr) return PutByteOffset(p, offset);
  constexpr std::size_t kMostSeconds = 40;
  const int length = std::snprintf(p, kMostSeconds, "%.3f s", inSong->at.seconds);
  p += std::clamp(length, 0, static_cast<int>(kMostSeconds) - 1);
  Put(p, " (track ");
  PutNumber(p, inSong->track + 1);
  Put(p, ", tick ");
  PutNumber(p, inSong->at.tick);
  Put(p, ')');
}

void PutMaker(char*& p, const Bytes& maker) {
  if (maker.size() > 1) {
    PutHex(p, maker);
    Put(p, 'h');
    return;
  }
  switch (maker[0]) {
    case kRoland: Put(p, "Roland (41h)"); break;
    case kYamaha: Put(p, "Yamaha (43h)"); break;
    case 0x7E: Put(p, "universal non-real-time (7Eh)"); break;
    case 0x7F: Put(p, "universal real-time (7Fh)"); break;
    default: PutHexByte(p, maker[0]); break;
  }
}

// The unit shows its number, one more than its device ID.
void PutRolandDevice(char*& p, std::uint8_t id) {
  PutHexByte(p, id);
  if (id > kHighestDeviceId) return;
  Put(p, " (unit ");
  PutNumber(p, id + 1u);
  Put(p, ')');
}

// A Yamaha device byte says what the message is in its high four bits.
void PutYamahaDevice(char*& p, std::uint8_t device) {
  PutHexByte(p, device);
  if ((device & 0xF0) != kXgParameterChange) return;
  Put(p, " (parameter change, device number ");
  PutNumber(p, device & 0x0Fu);
  Put(p, ')');
}

void PutRolandModel(char*& p, std::uint8_t model) {
  switch (model) {
    case kMt32: Put(p, "MT-32 (16h)"); break;
    case 0x42: Put(p, "GS (42h)"); break;
    case kSc55Display: Put(p, "SC-55 display (45h)"); break;
    default: PutHexByte(p, model); break;
  }
}

void PutYamahaModel(char*& p, std::uint8_t model) {
  if (model == kXg) return Put(p, "XG (4Ch)");
  PutHexByte(p, model);
}

// The address of a display message, named.
void PutAddress(char*& p, const ParsedMessage& message) {
  PutHex(p, *message.address);
  switch (message.Display()) {
    case DisplayKind::kMt32Text:
    case DisplayKind::kSc55Text: return Put(p, " (display text)");
    case DisplayKind::kSc55Picture: return Put(p, " (dot picture)");
    case DisplayKind::kXgText: return Put(p, " (display letters)");
    default: return;
  }
}

void PutCommand(char*& p, std::uint8_t command) {
  switch (command) {
    case kDataSet: Put(p, "DT1 (12h)"); break;
    case kDataRequest: Put(p, "RQ1 (11h)"); break;
    default: PutHexByte(p, command); break;
  }
}

void PutShownBytes(char*& p, const ParsedMessage& message) {
  if (message.size <= kShownWhole) return PutHex(p, message.head);
  PutHex(p, std::span(message.head).first(kShortenedHead));
  Put(p, " ... ");
  PutHex(p, message.tail);
}

void PutEnding(char*& p, const ParsedMessage& message, bool midi) {
  switch (message.ending) {
    case MessageEnd::kNextStart:
      Put(p, "missing F7: the F0 at ");
      PutByteOffset(p, message.end);
      Put(p, " starts another message");
      break;
    case MessageEnd::kStatusByte:
      Put(p, "missing F7: the status byte ");
      PutHexByte(p, message.cutBy);
      Put(p, " at ");
      PutByteOffset(p, message.end);
      Put(p, " ends it (data bytes are 00 to 7F)");
      break;
    default: Put(p, midi ? "missing F7: its events end first" : "missing F7: the file ends first"); break;
  }
}

void PutHighByte(char*& p, const ParsedMessage& message) {
  Put(p, "the data byte ");
  PutHexByte(p, message.highByte);
  Put(p, " at ");
  PutByteOffset(p, *message.highByteOffset);
  Put(p, " is above 7Fh");
}

void PutChecksum(char*& p, const ParsedMessage& message) {
  switch (message.checksum) {
    case ChecksumVerdict::kOk: Put(p, "ok"); break;
    case ChecksumVerdict::kBad:
      Put(p, "bad (expected ");
      PutHex(p, std::span(&message.expectedChecksum, 1));
      Put(p, ')');
      break;
    default: Put(p, "missing (too short for an address and a checksum)"); break;
  }
}

// A display cell as an MT-32 draws it: ASCII, except where its character
// set has a sign of its own.
void PutMt32Cell(char*& p, std::uint8_t byte) {
  switch (byte) {
    case 0x5C: return Put(p, "\u00A5");  // yen sign
    case 0x7C: return Put(p, "\u00A6");  // broken bar
    case 0x7E: return Put(p, "\u2192");  // right arrow
    case 0x7F: return Put(p, "\u2190");  // left arrow
    default: break;
  }
  if (byte < 0x20 || byte > 0x7F) return Put(p, "\u00B7");
  Put(p, static_cast<char>(byte));
}

// The other displays' cells: ASCII, anything else a dot.
void PutAsciiCell(char*& p, std::uint8_t byte) {
  if (byte < 0x20 || byte > 0x7E) return Put(p, "\u00B7");
  Put(p, static_cast<char>(byte));
}

void PutRule(char*& p, std::size_t width) {
  Put(p, '+');
  std::memset(p, '-', width);
  p += width;
  Put(p, "+\n");
}

// The text in a frame of as many cells as the display has, and what the
// unit makes of a shorter or longer one.
void PutDisplay(char*& p, const ParsedMessage& message) {
  const bool mt32 = message.Display() == DisplayKind::kMt32Text;
  const std::size_t width = mt32 ? kDisplayWidth : kWideDisplayWidth;
  const std::uint64_t size = *message.dataSize;
  const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(size, width));
  const std::size_t first = message.DataIndex();
  Put(p, kDisplayLabel);
  PutRule(p, width);
  Put(p, kIndent);
  Put(p, '|');
  for (std::size_t i = 0; i < length; ++i) {
    if (mt32) {
      PutMt32Cell(p, message.head[first + i]);
    } else {
      PutAsciiCell(p, message.head[first + i]);
    }
  }
  std::memset(p, ' ', width - length);
  p += width - length;
  Put(p, "|\n");
  Put(p, kIndent);
  PutRule(p, width);
  if (size < width && (mt32 || message.Display() == DisplayKind::kSc55Text)) {
    Put(p, kIndent);
    Put(p, mt32 ? kShortTextNote : kShortGsTextNote);
    Put(p, '\n');
  }
  if (size > width) {
    Put(p, kIndent);
    Put(p, "the display has ");
    PutNumber(p, width);
    Put(p, " cells; the other ");
    PutNumber(p, size - width);
    Put(p, " characters are not shown\n");
  }
}

// Two rows of dots a character cell: the upper one, the lower one, both.
void PutDotCell(char*& p, bool upper, bool lower) {
  if (upper && lower) return Put(p, "\u2588");
  if (upper) return Put(p, "\u2580");
  if (lower) return Put(p, "\u2584");
  Put(p, ' ');
}

void PutPicture(char*& p, const ParsedMessage& message) {
  Put(p, kPictureLabel);
  if (*message.dataSize != kPictureBytes) return Put(p, "not drawn: a dot picture has 64 bytes of data\n");
  const auto data = std::span(message.head).subspan(message.DataIndex()).first<kPictureBytes>();
  const DotPicture dots = DotsOf(data);
  PutRule(p, kPictureSide);
  for (std::size_t row = 0; row < kPictureSide; row += 2) {
    Put(p, kIndent);
    Put(p, '|');
    for (std::size_t column = 0; column < kPictureSide; ++column) {
      PutDotCell(p, dots[row][column], dots[row + 1][column]);
    }
    Put(p, "|\n");
  }
  Put(p, kIndent);
  PutRule(p, kPictureSide);
}

// What a valid display message shows.
void PutShown(char*& p, const ParsedMessage& message) {
  switch (message.Display()) {
    case DisplayKind::kMt32Text:
    case DisplayKind::kSc55Text:
    case DisplayKind::kXgText: return PutDisplay(p, message);
    case DisplayKind::kSc55Picture: return PutPicture(p, message);
    default: return;
  }
}

// An RQ1's three bytes after the address are no data but the size it asks
// for, seven bits a byte, as the address is.
std::optional<std::uint64_t> RequestedSize(const ParsedMessage& message) {
  const std::size_t first = message.DataIndex();
  if (message.command != kDataRequest || message.dataSize != 3u || message.head.size() < first + 3) {
    return std::nullopt;
  }
  std::uint64_t size = 0;
  for (std::size_t i = first; i < first + 3; ++i) size = size << 7 | message.head[i];
  return size;
}

// The fields after the maker that the message has: a Roland message's, a
// Yamaha parameter change's (no command, no checksum).
void PutFields(char*& p, const ParsedMessage& message) {
  const bool yamaha = message.MakerIs(kYamaha);
  if (message.deviceId) {
    Put(p, kDeviceLabel);
    if (yamaha) {
      PutYamahaDevice(p, *message.deviceId);
    } else {
      PutRolandDevice(p, *message.deviceId);
    }
    Put(p, '\n');
  }
  if (message.model) {
    Put(p, kModelLabel);
    if (yamaha) {
      PutYamahaModel(p, *message.model);
    } else {
      PutRolandModel(p, *message.model);
    }
    Put(p, '\n');
  }
  if (message.command) {
    Put(p, kCommandLabel);
    PutCommand(p, *message.command);
    Put(p, '\n');
  }
  if (message.address) {
    Put(p, kAddressLabel);
    PutAddress(p, message);
    Put(p, '\n');
  }
  if (const std::optional<std::uint64_t> asked = RequestedSize(message)) {
    Put(p, kSizeLabel);
    PutCount(p, *asked, "byte", "bytes");
    Put(p, " asked for\n");
  } else if (message.dataSize) {
    Put(p, kDataLabel);
    PutCount(p, *message.dataSize, "byte", "bytes");
    Put(p, '\n');
  }
  if (message.checksum != ChecksumVerdict::kNotChecked) {
    Put(p, kChecksumLabel);
    PutChecksum(p, message);
    Put(p, '\n');
  }
}

}  // namespace

std::string InvalidReason(const ParsedMessage& message, bool midi) {
  char reason[256];
  char* p = reason;
  if (message.ending != MessageEnd::kEndOfExclusive) {
    PutEnding(p, message, midi);
  } else if (message.highByteOffset) {
    PutHighByte(p, message);
  } else if (message.checksum == ChecksumVerdict::kBad || message.checksum == ChecksumVerdict::kMissing) {
    Put(p, "checksum ");
    PutChecksum(p, message);
  }
  return std::string(reason, p);
}

ShowReport::ShowReport(std::string name) : name_(std::move(name)), namedMidi_(IsMidiFileName(name_)) {}

void ShowReport::Feed(std::span<const std::uint8_t> bytes, ReportText& text) {
  if (kind_ == Kind::kUndecided) {
    const std::size_t taken = std::min(kDecidingBytes - start_.size(), bytes.size());
    start_.insert(start_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    bytes = bytes.subspan(taken);
    if (start_.size() < kDecidingBytes) return;
    Decide(text);
  }
  FeedReader(bytes, text);
}

bool ShowReport::WantsMore() const {
  if (kind_ == Kind::kRefused) return false;
  return kind_ != Kind::kMidi || !midiReader_.Done();
}

void ShowReport::Finish(ReportText& text) {
  if (kind_ == Kind::kUndecided) Decide(text);
  switch (kind_) {
    case Kind::kRefused:
      valid_ = false;
      fault_ = start_.size() < kDecidingBytes ? fault::TooShort(start_.size()) : fault::NotMidi();
      return;
    case Kind::kMidi:
      midiReader_.Finish();
      TakeMidiItems(text);
      fault_ = midiReader_.error();
      // A file whose header cannot be read reports nothing but its fault.
      if (!fault_.empty() && !midiReader_.header()) {
        valid_ = false;
        return;
      }
      valid_ = fault_.empty() && invalid_ == 0;
      break;
    default:
      text_ = &text;
      stream_.Finish(*this);
      text_ = nullptr;
      // A raw file is there to hold messages: one with none is of no use.
      valid_ = messages_ > 0 && invalid_ == 0;
      break;
  }
  Heading(text);
  Summary(text);
}

void ShowReport::Interrupted(ReportText& text) {
  valid_ = false;
  if (headed_) Summary(text);
}

// The file's first bytes decide how it is read, whatever its name; a name
// that says MIDI file is taken at its word.
void ShowReport::Decide(ReportText& text) {
  if (IsStandardMidiFile(start_)) {
    kind_ = Kind::kMidi;
  } else {
    kind_ = namedMidi_ ? Kind::kRefused : Kind::kRaw;
  }
  if (kind_ != Kind::kRefused) FeedReader(start_, text);
}

void ShowReport::FeedReader(std::span<const std::uint8_t> bytes, ReportText& text) {
  if (kind_ == Kind::kMidi) {
    midiReader_.Feed(bytes);
    TakeMidiItems(text);
  } else if (kind_ == Kind::kRaw) {
    text_ = &text;
    stream_.Feed(bytes, *this);
    text_ = nullptr;
  }
}

void ShowReport::TakeMidiItems(ReportText& text) {
  for (MidiItem& item : midiReader_.TakeItems()) {
    if (const auto* sysex = std::get_if<MidiSysex>(&item)) MessageText(sysex->message, 0, sysex, text);
    if (const auto* junk = std::get_if<MidiJunk>(&item)) JunkText(junk->junk, junk, text);
  }
}

void ShowReport::OnMessage(const ParsedMessage& message) { MessageText(message, message.start, nullptr, *text_); }

void ShowReport::OnJunk(const JunkRun& junk) { JunkText(junk, nullptr, *text_); }

void ShowReport::Heading(ReportText& text) {
  if (headed_) return;
  headed_ = true;
  text.Append(name_);
  text.Append("\n");
}

// `inSong`: where a message of a MIDI file is in the song; a raw file's are
// at their `offset`.
void ShowReport::MessageText(const ParsedMessage& message, std::uint64_t offset, const MidiSysex* inSong,
                             ReportText& text) {
  Heading(text);
  ++messages_;
  const bool valid = message.Valid();
  if (!valid) ++invalid_;
  char* const room = text.Room(kMostMessageText);
  char* p = room;
  Put(p, "  message ");
  PutNumber(p, messages_);
  Put(p, " at ");
  PutPlace(p, inSong, offset);
  Put(p, ": ");
  PutCount(p, message.size, "byte", "bytes");
  Put(p, valid ? ", valid\n" : ", not valid\n");
  // The rest of a whole message's text, which names no offset, follows from
  // its bytes: one seen shortly before gives its text again.
  const bool bytesTellAll =
      message.size <= kHeadBytes && message.ending == MessageEnd::kEndOfExclusive && !message.highByteOffset;
  KnownBody& known = knownBodies_[PlaceOf(message.head) % knownBodies_.size()];
  if (bytesTellAll && known.bytes == message.head) {
    Put(p, known.text);
    text.Advance(p);
    return;
  }
  char* const body = p;
  Put(p, kBytesLabel);
  PutShownBytes(p, message);
  Put(p, '\n');
  if (!message.maker.empty()) {
    Put(p, kMakerLabel);
    PutMaker(p, message.maker);
    Put(p, '\n');
    PutFields(p, message);
  }
  if (message.ending != MessageEnd::kEndOfExclusive) {
    Put(p, kProblemLabel);
    PutEnding(p, message, inSong != nullptr);
    Put(p, '\n');
  }
  if (message.highByteOffset) {
    Put(p, kProblemLabel);
    PutHighByte(p, message);
    Put(p, '\n');
  }
  if (valid) PutShown(p, message);
  assert(static_cast<std::size_t>(p - room) <= kMostMessageText);
  if (bytesTellAll) {
    known.bytes = message.head;
    known.text.assign(body, p);
  }
  text.Advance(p);
}

void ShowReport::JunkText(const JunkRun& junk, const MidiJunk* inSong, ReportText& text) {
  Heading(text);
  junkBytes_ += junk.size;
  char* p = text.Room(kMostMessageText);
  Put(p, "  junk at ");
  PutPlace(p, inSong, junk.start);
  Put(p, ": ");
  PutCount(p, junk.size, "byte", "bytes");
  Put(p, ": ");
  PutHex(p, junk.head);
  Put(p, junk.size > junk.head.size() ? " ...\n" : "\n");
  text.Advance(p);
}

void ShowReport::Summary(ReportText& text) {
  text.Append(name_);
  char* p = text.Room(kMostMessageText);
  Put(p, ": ");
  if (messages_ == 0) {
    Put(p, "no System Exclusive message");
  } else if (messages_ == 1) {
    Put(p, invalid_ == 0 ? "1 message, valid" : "1 message, not valid");
  } else {
    PutNumber(p, messages_);
    Put(p, " messages, ");
    if (invalid_ == 0) {
      Put(p, "all valid");
    } else {
      PutNumber(p, invalid_);
      Put(p, " not valid");
    }
  }
  if (junkBytes_ > 0) {
    Put(p, "; ");
    PutCount(p, junkBytes_, "byte", "bytes");
    Put(p, kind_ == Kind::kMidi ? " of F7 escapes outside messages" : " between messages ignored");
  }
  if (!fault_.empty()) Put(p, "; the rest cannot be read");
  Put(p, '\n');
  text.Advance(p);
}

void ReportText::Append(std::string_view text) {
  char* p = Room(text.size());
  Put(p, text);
  Advance(p);
}

char* ReportText::Room(std::size_t most) {
  if (data_.size() - size_ < most) data_.resize(std::max(data_.size() * 2, size_ + most));
  return data_.data() + size_;
}

}  // namespace glowpad::sysex
