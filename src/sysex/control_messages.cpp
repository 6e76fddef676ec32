// SPDX-License-Identifier: MIT
#include "sysex/control_messages.h"

#include <algorithm>
#include <array>

namespace glowpad::sysex {

namespace {

// Builds, recognises and names the SysEx messages that reset a synth or give it a 7Dh command. Two
// tables drive it: kResets and kSynthCommands hold the words a user types and the names shown, so
// parsing, help texts and naming stay in step. ResetMessage is the one place that spells out a
// reset's bytes; ResetKindOf compares against what it makes, and NamedReset takes the expected
// length from it. ParseSynthCommand turns a word into a command, SynthCommandMessage turns that
// into bytes, and NameOfControl goes the other way, from bytes to a name and perhaps a problem.
// Nothing is kept between calls.
constexpr std::uint8_t kUniversalNonRealTime = 0x7E;
constexpr std::uint8_t kAllDevices = 0x7F;
constexpr std::uint8_t kGeneralMidi = 0x09;
constexpr std::uint8_t kGmSystemOn = 0x01;
constexpr std::uint8_t kGm2SystemOn = 0x03;
constexpr std::uint8_t kGs = 0x42;
constexpr std::uint8_t kNonCommercial = 0x7D;
constexpr Address kMt32ResetAddress{0x7F, 0x00, 0x00};
constexpr Address kGsResetAddress{0x40, 0x00, 0x7F};
// Only NameOfControl knows this address; no ResetKind stands for it, so ResetKindOf does not
// report it.
constexpr Address kMt32DisplayResetAddress{0x20, 0x01, 0x00};
constexpr Address kXgSystemOnAddress{0x00, 0x00, 0x7E};

// ResetKindNamed folds its input before comparing, so a word here must be lower case and without
// hyphens to be found.
struct ResetRow {
  ResetKind kind;
  std::string_view word;  // as --reset takes it
  std::string_view name;  // as --show says it
};

// Each ResetKind that NamedReset is called with needs a row, because it uses the found row without
// a check. The order is also the order of the words in ResetKindNames.
constexpr std::array<ResetRow, 5> kResets{{
    {ResetKind::kMt32, "mt32", "MT-32 all parameters reset"},
    {ResetKind::kGs, "gs", "GS reset"},
    {ResetKind::kGm, "gm", "GM System On"},
    {ResetKind::kGm2, "gm2", "GM2 System On"},
    {ResetKind::kXg, "xg", "XG System On"},
}};

// A 7Dh command's word, what it is called, and the words of its values (in
// the order of their bytes); a command without values has none.
struct SynthValueWord {
  std::string_view word;
  std::string_view name;
};

// One command: the value of its kind is the command byte in the message, and a value's index in
// the array is the value byte. Reordering the values therefore changes what is sent.
struct SynthCommandRow {
  SynthCommandKind kind;
  std::string_view word;
  std::string_view name;
  std::array<SynthValueWord, 3> values;
  std::size_t valueCount;  // 0: none; 128 for a number
};

// Both a mark for "takes a number" and the first number out of range. It is larger than the values
// array, so code must test for it before it indexes or loops over the values.
constexpr std::size_t kNumbered = 128;

// Names of commands with a value end in a space, as the value's name is put straight after them:
// "switch to " and "MT-32".
constexpr std::array<SynthCommandRow, 5> kSynthCommands{{
    {SynthCommandKind::kReboot, "reboot", "reboot", {}, 0},
    {SynthCommandKind::kRomSet,
     "romset",
     "switch ROM set to ",
     {{{"old", "old MT-32"}, {"new", "new MT-32"}, {"cm32l", "CM-32L"}}},
     3},
    {SynthCommandKind::kSoundFont, "soundfont", "switch to SoundFont number ", {}, kNumbered},
    {SynthCommandKind::kSynth, "synth", "switch to ", {{{"mt32", "MT-32"}, {"soundfont", "SoundFont"}}}, 2},
    {SynthCommandKind::kReversedStereo, "reversed-stereo", "reversed stereo ", {{{"off", "off"}, {"on", "on"}}}, 2},
}};

// Folds ASCII letters only, whatever the locale; other bytes stay as they are.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

const SynthCommandRow* SynthCommandRowOf(std::uint8_t byte) {
  for (const SynthCommandRow& row : kSynthCommands) {
    if (static_cast<std::uint8_t>(row.kind) == byte) return &row;
  }
  return nullptr;
}

// The command as a user may type it: "romset=old|new|cm32l", or "soundfont=0..127" for a number.
std::string ValueWords(const SynthCommandRow& row) {
  if (row.valueCount == kNumbered) return row.word.data() + std::string("=0..127");
  std::string words(row.word);
  for (std::size_t i = 0; i < row.valueCount; ++i) words += (i == 0 ? "=" : "|") + std::string(row.values[i].word);
  return words;
}

// What `wordOf` gives for each row, apart by commas, the last after "or".
template <typename Rows, typename WordOf>
std::string WordList(const Rows& rows, WordOf wordOf) {
  std::string words;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The last item is told by its index, giving "mt32, gs, gm, gm2 or xg".
    if (i > 0) words += i + 1 == rows.size() ? " or " : ", ";
    words += wordOf(rows[i]);
  }
  return words;
}

bool Matches(std::span<const std::uint8_t> message, std::initializer_list<std::uint8_t> start) {
  // The size test comes first, since std::equal would read past the end of a shorter message.
  return message.size() >= start.size() && std::equal(start.begin(), start.end(), message.begin());
}

// A Roland DT1 of `model` to `address`, any device.
bool IsRolandDataSetTo(std::span<const std::uint8_t> message, std::uint8_t model, const Address& address) {
  // Byte 2, the device, is left out of the test. The address fills bytes 5 to 7, hence at least 8
  // bytes.
  return message.size() >= 8 && message[1] == kRoland && message[3] == model && message[4] == kDataSet &&
         std::equal(address.begin(), address.end(), message.begin() + 5);
}

std::string Count(std::size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// The message's name; a problem when it has more or fewer than `size` bytes.
ControlName Named(std::string_view name, std::span<const std::uint8_t> message, std::size_t size) {
  ControlName named{std::string(name), ""};
  if (message.size() != size) named.problem = "it has " + Count(message.size()) + "; the message has " + Count(size);
  return named;
}

// A reset's name from the table; a problem when it is not as long as the
// reset this program makes.
ControlName NamedReset(ResetKind kind, std::span<const std::uint8_t> message) {
  const auto row = std::find_if(kResets.begin(), kResets.end(), [&](const ResetRow& r) { return r.kind == kind; });
  return Named(row->name, message, ResetMessage(kind).size());
}

ControlName NameOfSynthCommand(std::span<const std::uint8_t> message) {
  const std::string prefix = "7Dh synth command: ";
  // Cuts the ": " off the prefix, as no command follows it.
  if (message.size() < 3) return {prefix.substr(0, prefix.size() - 2), "it has no command byte"};
  const SynthCommandRow* row = SynthCommandRowOf(message[2]);
  // An unknown command is named but is not a problem.
  if (row == nullptr) return {prefix + "unknown (" + HexByte(message[2]) + ")", ""};
  // Start, 7Dh, command and end make 4 bytes; a value makes 5. SynthCommandMessage has to produce
  // the same lengths.
  const std::size_t size = row->valueCount == 0 ? 4 : 5;
  // The length is settled before the value is read, so that message[3] is the value and not the
  // end byte. The name is shown without its trailing space: "switch to " becomes "switch to".
  if (message.size() != size)
    return {prefix + std::string(row->name.substr(0, row->name.find_last_not_of(' ') + 1)),
            "it has " + Count(message.size()) + "; the command has " + Count(size)};
  if (row->valueCount == 0) return {prefix + std::string(row->name), ""};
  const std::uint8_t value = message[3];
  if (row->valueCount == kNumbered) return {prefix + std::string(row->name) + std::to_string(value), ""};
  // Guards the array index below: for romset, with 3 values, a byte of 3 is shown as "?" with the
  // accepted words.
  if (value >= row->valueCount) {
    return {prefix + std::string(row->name) + "?", "the value " + HexByte(value) + " is none of " + ValueWords(*row)};
  }
  return {prefix + std::string(row->name) + std::string(row->values[value].name), ""};
}

}  // namespace

std::optional<ResetKind> ResetKindNamed(std::string_view name) {
  // "MT-32" and "mt32" both end up as "mt32".
  std::string folded = Lower(name);
  std::erase(folded, '-');
  for (const ResetRow& row : kResets) {
    if (row.word == folded) return row.kind;
  }
  return std::nullopt;
}

std::string ResetKindNames() {
  return WordList(kResets, [](const ResetRow& row) { return std::string(row.word); });
}

// The device ID goes into the Roland and XG messages; the two GM ones address all devices and
// ignore it.
Bytes ResetMessage(ResetKind kind, std::uint8_t deviceId) {
  switch (kind) {
    case ResetKind::kGs: {
      constexpr std::uint8_t kGsModeSet = 0x00;
      return RolandDataSet(deviceId, kGs, kGsResetAddress, std::span(&kGsModeSet, 1));
    }
    case ResetKind::kGm:
      return {kStartOfExclusive, kUniversalNonRealTime, kAllDevices, kGeneralMidi, kGmSystemOn, kEndOfExclusive};
    case ResetKind::kGm2:
      return {kStartOfExclusive, kUniversalNonRealTime, kAllDevices, kGeneralMidi, kGm2SystemOn, kEndOfExclusive};
    case ResetKind::kXg: {
      constexpr std::uint8_t kOn = 0x00;
      // XG shares one byte between the parameter change in the high four bits and the device in
      // the low four, so only the low four bits of the ID are kept.
      Bytes message{kStartOfExclusive, kYamaha, static_cast<std::uint8_t>(kXgParameterChange | (deviceId & 0x0F)), kXg};
      message.insert(message.end(), kXgSystemOnAddress.begin(), kXgSystemOnAddress.end());
      message.push_back(kOn);
      message.push_back(kEndOfExclusive);
      return message;
    }
    // Serves kMt32, and would also take a kind added without a case of its own.
    default: {
      constexpr std::uint8_t kReset = 0x00;
      return RolandDataSet(deviceId, kMt32, kMt32ResetAddress, std::span(&kReset, 1));
    }
  }
}

// A strict match of the whole message, unlike NameOfControl, which still names a reset of the
// wrong length and reports the problem.
std::optional<ResetKind> ResetKindOf(std::span<const std::uint8_t> message) {
  constexpr std::size_t kDeviceIndex = 2;
  for (const ResetRow& row : kResets) {
    // The same bytes but the device byte, which is outside the checksum; an
    // XG one says parameter change in its high four bits.
    const Bytes reset = ResetMessage(row.kind);
    // Equal sizes make the indexing below valid for both messages.
    if (message.size() != reset.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < reset.size() && same; ++i) same = i == kDeviceIndex || message[i] == reset[i];
    if (row.kind == ResetKind::kXg) same = same && (message[kDeviceIndex] & 0xF0) == kXgParameterChange;
    if (same) return row.kind;
  }
  return std::nullopt;
}

SynthCommandParse ParseSynthCommand(std::string_view word) {
  const std::string lower = Lower(word);
  const std::size_t equals = lower.find('=');
  // Without "=" the position is npos, and substr then takes the whole word.
  const std::string name = lower.substr(0, equals);
  const auto row = std::find_if(kSynthCommands.begin(), kSynthCommands.end(),
                                [&](const SynthCommandRow& r) { return r.word == name; });
  // Errors quote the word as it was typed, not the lower-case copy.
  const std::string quoted = "\"" + std::string(word) + "\"";
  if (row == kSynthCommands.end()) return {std::nullopt, quoted + " is no synth command; give " + SynthCommandWords()};
  if (row->valueCount == 0) {
    if (equals != std::string::npos) return {std::nullopt, quoted + ": " + std::string(row->word) + " takes no value"};
    return {SynthCommand{row->kind, 0}, ""};
  }
  if (equals == std::string::npos) return {std::nullopt, quoted + ": give " + ValueWords(*row)};
  const std::string value = lower.substr(equals + 1);
  if (row->valueCount == kNumbered) {
    // At most three digits, and at least one, so std::stoi cannot throw: "007" gives 7, while
    // "128" passes here and fails the range test.
    const bool digits = !value.empty() && value.size() <= 3 &&
                        std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || std::stoi(value) >= static_cast<int>(kNumbered)) {
      return {std::nullopt, quoted + ": a SoundFont number is 0 to 127"};
    }
    return {SynthCommand{row->kind, static_cast<std::uint8_t>(std::stoi(value))}, ""};
  }
  // The index found is the value byte: "romset=new" gives 1. An empty value, as in "romset=",
  // matches no word and gets the error below.
  for (std::size_t i = 0; i < row->valueCount; ++i) {
    if (row->values[i].word == value) return {SynthCommand{row->kind, static_cast<std::uint8_t>(i)}, ""};
  }
  return {std::nullopt, quoted + ": give " + ValueWords(*row)};
}

std::string SynthCommandWords() {
  return WordList(kSynthCommands, [](const SynthCommandRow& row) {
    return row.valueCount == 0 ? std::string(row.word) : ValueWords(row);
  });
}

Bytes SynthCommandMessage(const SynthCommand& command) {
  Bytes message{kStartOfExclusive, kNonCommercial, static_cast<std::uint8_t>(command.kind)};
  // Reboot is the one command without a value, as its valueCount of 0 in the table says; the two
  // must agree. The mask keeps the value a 7-bit data byte, since a set high bit would mark a MIDI
  // status byte.
  if (command.kind != SynthCommandKind::kReboot) message.push_back(command.value & 0x7F);
  message.push_back(kEndOfExclusive);
  return message;
}

// The tests look at the identifying bytes only and leave the length to the naming functions, so a
// reset with extra bytes still gets its name along with a problem. Messages that are none of these
// give nullopt.
std::optional<ControlName> NameOfControl(std::span<const std::uint8_t> message) {
  // Makes the reads of bytes 0 and 1 valid; each later test checks the size it needs for itself.
  if (message.size() < 2 || message[0] != kStartOfExclusive) return std::nullopt;
  if (message[1] == kNonCommercial) return NameOfSynthCommand(message);
  if (Matches(message, {kStartOfExclusive, kUniversalNonRealTime}) && message.size() >= 5 &&
      message[3] == kGeneralMidi && (message[4] == kGmSystemOn || message[4] == kGm2SystemOn)) {
    return NamedReset(message[4] == kGmSystemOn ? ResetKind::kGm : ResetKind::kGm2, message);
  }
  if (IsRolandDataSetTo(message, kMt32, kMt32ResetAddress)) return NamedReset(ResetKind::kMt32, message);
  if (IsRolandDataSetTo(message, kMt32, kMt32DisplayResetAddress)) {
    // Passing the message's own size means no length is ever reported as a problem.
    return Named("MT-32 display reset", message, message.size());  // its data is not fixed
  }
  if (IsRolandDataSetTo(message, kGs, kGsResetAddress)) return NamedReset(ResetKind::kGs, message);
  // The address fills bytes 4 to 6, one earlier than in a Roland message, hence at least 7 bytes.
  // The device in the low four bits is masked out.
  if (message.size() >= 7 && message[1] == kYamaha && (message[2] & 0xF0) == kXgParameterChange && message[3] == kXg &&
      std::equal(kXgSystemOnAddress.begin(), kXgSystemOnAddress.end(), message.begin() + 4)) {
    return NamedReset(ResetKind::kXg, message);
  }
  return std::nullopt;
}

}  // namespace glowpad::sysex
