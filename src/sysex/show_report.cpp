// SPDX-License-Identifier: MIT
#include "sysex/show_report.h"

#include <algorithm>
#include <array>
#include <optional>

#include "sysex/control_messages.h"
#include "sysex/dot_picture.h"
#include "sysex/file_messages.h"
#include "sysex/show_vocabulary.h"

namespace glowpad::sysex {

namespace {

constexpr std::size_t kShortenedHead = 24;
// Messages of up to this many bytes are shown whole.
constexpr std::size_t kShownWhole = 32;
// The bytes that decide how a file is read: "MThd" or not; a file that
// starts as text is hex text when these many bytes say so.
constexpr std::size_t kDecidingBytes = 4;
constexpr std::size_t kHexDecidingBytes = 256;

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
constexpr std::string_view kMeaningLabel = "    meaning    ";
constexpr std::string_view kWarningLabel = "    warning    ";
constexpr std::string_view kDisplayLabel = "    display    ";
constexpr std::string_view kIndent = "               ";
constexpr std::string_view kPictureLabel = "    picture    ";
constexpr std::string_view kShortTextNote =
    "units with control ROM 2.x keep the rest of the previous message; --pad avoids it";
constexpr std::string_view kPaddedGsTextNote =
    "padded with blanks: some receivers then scroll the text off and blank the display; without --pad it goes as "
    "typed";
constexpr std::string_view kEmptyText = "empty: no text, and receivers refuse the message; --pad sends blanks";

// The writers of the lines of a message that are marked always_inline go
// into the report driver: a report of millions of messages stays as fast as
// reading the file only while the writer's place stays in a register.

// A known message's place: by its size, its third byte (a device ID) and its
// last but one (a checksum), which tell most messages of a file apart.
std::size_t PlaceOf(const Bytes& bytes) {
  if (bytes.size() < 3) return bytes.size();
  return bytes.size() * 31 + bytes[2] * 7u + bytes[bytes.size() - 2];
}

[[gnu::always_inline]] inline void PutCount(ReportWriter& w, std::uint64_t n, std::string_view one,
                                            std::string_view many) {
  w.PutNumber(n);
  w.Put(' ');
  w.Put(n == 1 ? one : many);
}

void PutByteOffset(ReportWriter& w, std::uint64_t offset) {
  w.Put("byte ");
  w.PutNumber(offset);
}

// Where a message or junk is: in the song for a MIDI file's (`inSong`, a
// MidiSysex or MidiJunk), at its `offset` for a raw file's.
template <typename InSong>
void PutPlace(ReportWriter& w, const InSong* inSong, std::uint64_t offset) {
  if (inSong == nullptr) return PutByteOffset(w, offset);
  w.PutSeconds(inSong->at.seconds);
  w.Put(" s (track ");
  w.PutNumber(inSong->track + 1);
  w.Put(", tick ");
  w.PutNumber(inSong->at.tick);
  w.Put(')');
}

// A byte by its name in `table`, or as a number.
[[gnu::always_inline]] inline void PutNamed(ReportWriter& w, std::span<const ByteName> table, std::uint8_t byte) {
  const std::string_view name = NameOf(table, byte);
  if (name.empty()) return w.PutHexByte(byte);
  w.Put(name);
}

void PutMaker(ReportWriter& w, const Bytes& maker) {
  if (maker.size() > 1) {
    w.PutHex(maker);
    w.Put('h');
    return;
  }
  PutNamed(w, MakerNames(), maker[0]);
}

// The unit shows its number, one more than its device ID.
void PutRolandDevice(ReportWriter& w, std::uint8_t id) {
  w.PutHexByte(id);
  if (id > kHighestDeviceId) return;
  w.Put(" (unit ");
  w.PutNumber(id + 1u);
  w.Put(')');
}

// A Yamaha device byte says what the message is in its high four bits.
void PutYamahaDevice(ReportWriter& w, std::uint8_t device) {
  w.PutHexByte(device);
  if ((device & 0xF0) != kXgParameterChange) return;
  w.Put(" (parameter change, device number ");
  w.PutNumber(device & 0x0Fu);
  w.Put(')');
}

// The address, and the part of the display it writes.
void PutAddress(ReportWriter& w, const ParsedMessage& message, const DisplayRow* row) {
  w.PutHex(*message.address);
  if (row == nullptr) return;
  w.Put(" (");
  w.Put(row->shownAs);
  w.Put(')');
}

void PutShownBytes(ReportWriter& w, const ParsedMessage& message) {
  if (message.size <= kShownWhole) return w.PutHex(message.head);
  w.PutHex(std::span(message.head).first(kShortenedHead));
  w.Put(" ... ");
  w.PutHex(message.tail);
}

void PutEnding(ReportWriter& w, const ParsedMessage& message, bool midi) {
  switch (message.ending) {
    case MessageEnd::kNextStart:
      w.Put("missing F7: the F0 at ");
      PutByteOffset(w, message.end);
      w.Put(" starts another message");
      break;
    case MessageEnd::kStatusByte:
      w.Put("missing F7: the status byte ");
      w.PutHexByte(message.cutBy);
      w.Put(" at ");
      PutByteOffset(w, message.end);
      w.Put(" ends it (data bytes are 00 to 7F)");
      break;
    default: w.Put(midi ? "missing F7: its events end first" : "missing F7: the file ends first"); break;
  }
}

void PutHighByte(ReportWriter& w, const ParsedMessage& message) {
  w.Put("the data byte ");
  w.PutHexByte(message.highByte);
  w.Put(" at ");
  PutByteOffset(w, *message.highByteOffset);
  w.Put(" is above 7Fh");
}

void PutChecksum(ReportWriter& w, const ParsedMessage& message) {
  switch (message.checksum) {
    case ChecksumVerdict::kOk: w.Put("ok"); break;
    case ChecksumVerdict::kBad:
      w.Put("bad (expected ");
      w.PutHex(std::span(&message.expectedChecksum, 1));
      w.Put(')');
      break;
    default: w.Put("missing (too short for an address and a checksum)"); break;
  }
}

// A whole message the head holds, from F0 to F7.
bool HeadIsWhole(const ParsedMessage& message) {
  return message.size <= kHeadBytes && message.ending == MessageEnd::kEndOfExclusive;
}

// A display text without data, for a unit that needs some.
bool IsEmptyText(const ParsedMessage& message, const DisplayRow* row) {
  return row != nullptr && !row->picture() && !row->emptyAllowed && message.dataSize == 0u;
}

// A reset or 7Dh command, which no display message (`row`) is.
std::optional<ControlName> ControlOf(const ParsedMessage& message, const DisplayRow* row) {
  if (row != nullptr || !HeadIsWhole(message) || message.highByteOffset) return std::nullopt;
  return NameOfControl(message.head);
}

// Why a message that is whole and right by its bytes is still no good to a
// unit; "" when it is.
std::string_view UnitsRefusal(const ParsedMessage& message, const DisplayRow* row,
                              const std::optional<ControlName>& control) {
  if (IsEmptyText(message, row)) return kEmptyText;
  if (control && !control->problem.empty()) return control->problem;
  return {};
}

[[gnu::always_inline]] inline void PutRule(ReportWriter& w, std::size_t width) {
  w.Put('+');
  w.PutRepeated('-', width);
  w.Put("+\n");
}

// What a unit makes of a message it refuses, beside the frame's first line.
void PutRefused(ReportWriter& w, const ParsedMessage& message) {
  if (message.checksum != ChecksumVerdict::kBad) return;
  w.Put("  a unit refuses it: checksum bad (expected ");
  w.PutHex(std::span(&message.expectedChecksum, 1));
  w.Put(')');
}

// The text in a frame of as many lines and cells as the display has, and
// what the unit makes of a shorter or longer one.
[[gnu::always_inline]] inline void PutDisplay(ReportWriter& w, const ParsedMessage& message, const DisplayRow& row) {
  const std::uint64_t size = *message.dataSize;
  const std::size_t shown = row.lines * row.columns;
  const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(size, shown));
  const std::size_t first = message.DataIndex();
  const Cells& cells = CellsOf(row.glyphs);
  w.Put(kDisplayLabel);
  PutRule(w, row.columns);
  for (std::size_t line = 0; line < row.lines; ++line) {
    w.Put(kIndent);
    w.Put('|');
    const std::size_t start = line * row.columns;
    const std::size_t end = std::clamp(length, start, start + row.columns);
    w.PutEach(std::span(message.head).subspan(first + start, end - start), cells);
    w.PutRepeated(' ', start + row.columns - end);
    w.Put('|');
    if (line == 0) PutRefused(w, message);
    w.Put('\n');
  }
  w.Put(kIndent);
  PutRule(w, row.columns);
  if (size < shown && row.kind == DisplayKind::kMt32Text) {
    w.Put(kIndent);
    w.Put(kShortTextNote);
    w.Put('\n');
  }
  if (size == shown && row.kind == DisplayKind::kSc55Text && message.head[first + shown - 1] == ' ') {
    w.Put(kIndent);
    w.Put(kPaddedGsTextNote);
    w.Put('\n');
  }
  if (size > shown) {
    w.Put(kIndent);
    w.Put("the display has ");
    w.PutNumber(shown);
    w.Put(" cells; the other ");
    w.PutNumber(size - shown);
    w.Put(" characters are not shown\n");
  }
}

// Two rows of dots a character cell: the upper one, the lower one, both.
std::string_view DotCell(bool upper, bool lower) {
  if (upper && lower) return "\u2588";
  if (upper) return "\u2580";
  if (lower) return "\u2584";
  return " ";
}

void PutPicture(ReportWriter& w, const ParsedMessage& message, const DisplayRow& row) {
  w.Put(kPictureLabel);
  if (*message.dataSize != row.width) {
    w.Put("not drawn: a ");
    w.Put(row.shownAs);
    w.Put(" has ");
    w.PutNumber(row.width);
    w.Put(" bytes of data\n");
    return;
  }
  const auto data = std::span(message.head).subspan(message.DataIndex());
  const DotPicture dots =
      row.width == kXgPictureBytes ? XgDotsOf(data.first<kXgPictureBytes>()) : DotsOf(data.first<kPictureBytes>());
  PutRule(w, kPictureSide);
  for (std::size_t line = 0; line < kPictureSide; line += 2) {
    w.Put(kIndent);
    w.Put('|');
    for (std::size_t column = 0; column < kPictureSide; ++column) {
      w.Put(DotCell(dots[line][column], dots[line + 1][column]));
    }
    w.Put('|');
    if (line == 0) PutRefused(w, message);
    w.Put('\n');
  }
  w.Put(kIndent);
  PutRule(w, kPictureSide);
}

// What a display message shows: a valid one, or one whole but for its
// checksum (the unit refuses it; the frame shows what it says).
[[gnu::always_inline]] inline void PutShown(ReportWriter& w, const ParsedMessage& message, const DisplayRow* row,
                                            bool valid) {
  if (row == nullptr || !message.dataSize || IsEmptyText(message, row)) return;
  const bool badChecksumOnly = message.ending == MessageEnd::kEndOfExclusive && !message.highByteOffset &&
                               message.checksum == ChecksumVerdict::kBad;
  if (!valid && !badChecksumOnly) return;
  if (row->picture()) return PutPicture(w, message, *row);
  PutDisplay(w, message, *row);
  // The checksum is the last byte before F7.
  if (valid && message.checksum == ChecksumVerdict::kOk && message.tail.size() >= 2 &&
      message.tail[message.tail.size() - 2] == 0x00) {
    w.Put(kWarningLabel);
    w.Put(kZeroChecksumWarning);
    w.Put('\n');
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
[[gnu::always_inline]] inline void PutFields(ReportWriter& w, const ParsedMessage& message, const DisplayRow* row) {
  const bool yamaha = message.MakerIs(kYamaha);
  if (message.deviceId) {
    w.Put(kDeviceLabel);
    if (yamaha) {
      PutYamahaDevice(w, *message.deviceId);
    } else {
      PutRolandDevice(w, *message.deviceId);
    }
    w.Put('\n');
  }
  if (message.model) {
    w.Put(kModelLabel);
    PutNamed(w, ModelNames(message.maker[0]), *message.model);
    w.Put('\n');
  }
  if (message.command) {
    w.Put(kCommandLabel);
    PutNamed(w, CommandNames(), *message.command);
    w.Put('\n');
  }
  if (message.address) {
    w.Put(kAddressLabel);
    PutAddress(w, message, row);
    w.Put('\n');
  }
  if (const std::optional<std::uint64_t> asked = RequestedSize(message)) {
    w.Put(kSizeLabel);
    PutCount(w, *asked, "byte", "bytes");
    w.Put(" asked for\n");
  } else if (message.dataSize) {
    w.Put(kDataLabel);
    PutCount(w, *message.dataSize, "byte", "bytes");
    w.Put('\n');
  }
  if (message.checksum != ChecksumVerdict::kNotChecked) {
    w.Put(kChecksumLabel);
    PutChecksum(w, message);
    w.Put('\n');
  }
}

}  // namespace

std::string InvalidReason(const ParsedMessage& message, bool midi) {
  ReportText text;
  ReportWriter w(text);
  if (message.ending != MessageEnd::kEndOfExclusive) {
    PutEnding(w, message, midi);
  } else if (message.highByteOffset) {
    PutHighByte(w, message);
  } else if (message.checksum == ChecksumVerdict::kBad || message.checksum == ChecksumVerdict::kMissing) {
    w.Put("checksum ");
    PutChecksum(w, message);
  } else if (const std::optional<ControlName> control = ControlOf(message, message.Row())) {
    if (!control->problem.empty()) {
      w.Put(control->name);
      w.Put(": ");
      w.Put(control->problem);
    }
  } else {
    w.Put(UnitsRefusal(message, message.Row(), std::nullopt));
  }
  w.Done();
  return std::string(text.view());
}

ShowReport::ShowReport(std::string name) : name_(std::move(name)), namedMidi_(IsMidiFileName(name_)) {}

void ShowReport::Feed(std::span<const std::uint8_t> bytes, ReportText& text) {
  if (kind_ == Kind::kUndecided) {
    const std::size_t wanted =
        (start_.size() < kDecidingBytes || start_[0] >= 0x80) ? kDecidingBytes : kHexDecidingBytes;
    const std::size_t taken = std::min(wanted - std::min(wanted, start_.size()), bytes.size());
    start_.insert(start_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    bytes = bytes.subspan(taken);
    if (!Decided()) {
      if (bytes.empty()) return;
      return Feed(bytes, text);  // the first bytes said to wait for more
    }
    Decide(text);
  }
  FeedReader(bytes, text);
}

// Enough of the file's start has come: four bytes, or the bytes that tell
// hex text from a raw file that starts with junk.
bool ShowReport::Decided() const {
  if (start_.size() < kDecidingBytes) return false;
  if (IsStandardMidiFile(start_) || start_[0] >= 0x80 || namedMidi_) return true;
  return start_.size() >= kHexDecidingBytes;
}

bool ShowReport::WantsMore() const {
  if (kind_ == Kind::kRefused) return false;
  if (kind_ == Kind::kHexText) return !hexText_.error();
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
      if (kind_ == Kind::kHexText) {
        hexBytes_.clear();
        if (hexText_.Finish(hexBytes_)) FeedReader({}, text);
        if (hexText_.error()) fault_ = hexText_.error()->Line();
      }
      // Hex text with a fault ends there, not the message it was in.
      if (fault_.empty()) {
        text_ = &text;
        stream_.Finish(*this);
        text_ = nullptr;
      }
      // A raw file is there to hold messages: one with none is of no use.
      valid_ = messages_ > 0 && invalid_ == 0 && fault_.empty();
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
  } else if (namedMidi_) {
    kind_ = Kind::kRefused;
  } else {
    kind_ = LooksLikeHexText(start_) ? Kind::kHexText : Kind::kRaw;
  }
  if (kind_ != Kind::kRefused) FeedReader(start_, text);
}

void ShowReport::FeedReader(std::span<const std::uint8_t> bytes, ReportText& text) {
  if (kind_ == Kind::kMidi) {
    midiReader_.Feed(bytes);
    TakeMidiItems(text);
    return;
  }
  if (kind_ == Kind::kHexText) {
    // What the hex text spells goes on as a raw file's bytes; the decoder
    // takes nothing after a fault.
    if (!bytes.empty()) {
      hexBytes_.clear();
      hexText_.Feed(bytes, hexBytes_);
    }
    bytes = hexBytes_;
  } else if (kind_ != Kind::kRaw) {
    return;
  }
  text_ = &text;
  stream_.Feed(bytes, *this);
  text_ = nullptr;
  hexBytes_.clear();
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
  // The rest of a whole message's text, which names no offset, follows from
  // its bytes: one seen shortly before gives its verdict and text again.
  const bool bytesTellAll = HeadIsWhole(message) && !message.highByteOffset;
  KnownBody& known = knownBodies_[PlaceOf(message.head) % knownBodies_.size()];
  const bool seen = bytesTellAll && known.bytes == message.head;
  const DisplayRow* row = seen ? nullptr : message.Row();
  std::optional<ControlName> control;
  std::string_view refusal;
  if (!seen) {
    control = ControlOf(message, row);
    if (message.Valid()) refusal = UnitsRefusal(message, row, control);
  }
  const bool valid = seen ? known.valid : message.Valid() && refusal.empty();
  if (!valid) ++invalid_;
  ReportWriter w(text);
  w.Put("  message ");
  w.PutNumber(messages_);
  w.Put(" at ");
  PutPlace(w, inSong, offset);
  w.Put(": ");
  PutCount(w, message.size, "byte", "bytes");
  w.Put(valid ? ", valid\n" : ", not valid\n");
  if (seen) {
    w.Put(known.text);
    return;
  }
  const std::size_t body = w.Mark();
  w.Put(kBytesLabel);
  PutShownBytes(w, message);
  w.Put('\n');
  if (!message.maker.empty()) {
    w.Put(kMakerLabel);
    PutMaker(w, message.maker);
    w.Put('\n');
    PutFields(w, message, row);
  }
  if (control) {
    w.Put(kMeaningLabel);
    w.Put(control->name);
    w.Put('\n');
  }
  if (message.ending != MessageEnd::kEndOfExclusive) {
    w.Put(kProblemLabel);
    PutEnding(w, message, inSong != nullptr);
    w.Put('\n');
  }
  if (message.highByteOffset) {
    w.Put(kProblemLabel);
    PutHighByte(w, message);
    w.Put('\n');
  }
  if (!refusal.empty()) {
    w.Put(kProblemLabel);
    w.Put(refusal);
    w.Put('\n');
  }
  PutShown(w, message, row, valid);
  if (bytesTellAll) {
    known.bytes = message.head;
    known.text.assign(w.Since(body));
    known.valid = valid;
  }
}

void ShowReport::JunkText(const JunkRun& junk, const MidiJunk* inSong, ReportText& text) {
  Heading(text);
  junkBytes_ += junk.size;
  ReportWriter w(text);
  w.Put("  junk at ");
  PutPlace(w, inSong, junk.start);
  w.Put(": ");
  PutCount(w, junk.size, "byte", "bytes");
  w.Put(": ");
  w.PutHex(junk.head);
  w.Put(junk.size > junk.head.size() ? " ...\n" : "\n");
}

void ShowReport::Summary(ReportText& text) {
  ReportWriter w(text);
  w.Put(name_);
  w.Put(": ");
  if (messages_ == 0) {
    w.Put("no System Exclusive message");
  } else if (messages_ == 1) {
    w.Put(invalid_ == 0 ? "1 message, valid" : "1 message, not valid");
  } else {
    w.PutNumber(messages_);
    w.Put(" messages, ");
    if (invalid_ == 0) {
      w.Put("all valid");
    } else {
      w.PutNumber(invalid_);
      w.Put(" not valid");
    }
  }
  if (junkBytes_ > 0) {
    w.Put("; ");
    PutCount(w, junkBytes_, "byte", "bytes");
    w.Put(kind_ == Kind::kMidi ? " of F7 escapes outside messages" : " between messages ignored");
  }
  if (!fault_.empty()) w.Put("; the rest cannot be read");
  w.Put('\n');
}

}  // namespace glowpad::sysex
