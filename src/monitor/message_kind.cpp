// SPDX-License-Identifier: MIT
#include "monitor/message_kind.h"

#include <algorithm>
#include <array>

#include "sysex/control_messages.h"

namespace glowpad::monitor {
namespace {

using sysex::Address;
using sysex::DisplayKind;
using sysex::DisplayRow;
using sysex::ParsedMessage;

constexpr Address kMt32DisplayReset{0x20, 0x01, 0x00};
// The MT-32's master volume: system area 10 00 00, parameter 16h.
constexpr std::uint8_t kSystemArea = 0x10;
constexpr std::uint8_t kMasterVolumeIndex = 0x16;

// The span points into `message.head`, so the message must outlive it. `dataSize` may exceed what
// the head kept, and then only the kept part is returned; it is empty when there is no data size
// or the head stops before the data.
std::span<const std::uint8_t> DataOf(const ParsedMessage& message) {
  const std::size_t at = message.DataIndex();
  if (!message.dataSize || message.head.size() <= at) return {};
  const std::size_t size = std::min<std::size_t>(*message.dataSize, message.head.size() - at);
  return std::span(message.head).subspan(at, size);
}

Kind KindOf(DisplayKind kind) {
  switch (kind) {
    case DisplayKind::kMt32Text: return Kind::kMt32Text;
    case DisplayKind::kSc55Text: return Kind::kSc55Text;
    case DisplayKind::kSc55Picture: return Kind::kSc55Picture;
    case DisplayKind::kXgText: return Kind::kXgLetters;
    case DisplayKind::kXgPicture: return Kind::kXgPicture;
    case DisplayKind::kNone: break;
  }
  return Kind::kOther;
}

// The display row a message writes, and from which cell: a text may start
// at an offset from the row's address; a picture is written whole.
const DisplayRow* DisplayRowWritten(const ParsedMessage& m, std::size_t& offset) {
  // The table is compared by a single maker byte, so a longer maker ID cannot match a row.
  if (!m.address || !m.model || m.maker.size() != 1) return nullptr;
  // Other Roland commands, such as a data request, carry an address too but write nothing to it.
  if (m.MakerIs(sysex::kRoland) && m.command != sysex::kDataSet) return nullptr;
  const Address& a = *m.address;
  for (const DisplayRow& row : sysex::kDisplayRows) {
    if (row.maker != m.maker[0] || row.modelByte != *m.model) continue;
    // A picture needs the exact address. A text needs the same first two bytes and a third at or
    // after the row's: for a row at 20 00 00, a message to 20 00 05 gives offset 5.
    if (row.picture() ? a == row.address : a[0] == row.address[0] && a[1] == row.address[1] && a[2] >= row.address[2]) {
      offset = row.picture() ? 0 : a[2] - row.address[2];
      return &row;
    }
  }
  return nullptr;
}

// Tests whether the run of data covers the volume's address, since one data set may write several
// parameters. `offset` is set only on success.
bool IsMasterVolume(const ParsedMessage& m, std::size_t& offset) {
  if (!m.MakerIs(sysex::kRoland) || m.model != sysex::kMt32 || m.command != sysex::kDataSet || !m.address) {
    return false;
  }
  const Address& a = *m.address;
  const std::uint64_t size = m.dataSize.value_or(0);
  // Three bytes sent to 10 00 15 reach up to 17h (15h + 3 = 18h, above 16h), so they match and the
  // volume is at index 1. One byte sent there ends before 16h and fails, as does a message without
  // a data size.
  if (a[0] != kSystemArea || a[1] != 0x00 || a[2] > kMasterVolumeIndex || a[2] + size <= kMasterVolumeIndex) {
    return false;
  }
  offset = kMasterVolumeIndex - a[2];
  return true;
}

std::string Count(std::uint64_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

}  // namespace

// Tries the display table, then the master volume, then the control names; the first match sets
// the kind. `data` is a view into the message's head, so the result must not be used after the
// message is gone.
Recognised Recognise(const ParsedMessage& message) {
  Recognised r;
  // A failed lookup leaves `offset` at 0, which the later kinds rely on.
  if ((r.row = DisplayRowWritten(message, r.offset))) {
    r.kind = KindOf(r.row->kind);
  } else if (IsMasterVolume(message, r.offset)) {
    r.kind = Kind::kMt32MasterVolume;
  } else if (message.head.size() == message.size) {
    // Control messages are short: the head holds them whole.
    if (auto control = sysex::NameOfControl(message.head)) {
      // The display reset is found among the control messages and keeps its control name, but has
      // a kind of its own so the displays can tell it from other resets.
      const bool displayReset =
          message.MakerIs(sysex::kRoland) && message.model == sysex::kMt32 && message.address == kMt32DisplayReset;
      r.kind = displayReset ? Kind::kMt32DisplayReset : Kind::kControl;
      r.controlName = std::move(control->name);
      r.controlProblem = std::move(control->problem);
    }
  }
  // An unrecognised message leaves `data` empty.
  if (r.kind != Kind::kOther) r.data = DataOf(message);
  return r;
}

// Goes from the most specific name to the least. The master volume has neither a table row nor a
// control name, so it gets the Roland DT1 form with its address and size.
std::string KindName(const ParsedMessage& message, const Recognised& recognised) {
  if (recognised.row != nullptr) return std::string(recognised.row->name);
  if (!recognised.controlName.empty()) return recognised.controlName;
  if (message.MakerIs(sysex::kRoland) && message.command == sysex::kDataSet && message.address) {
    return "Roland DT1 to " + sysex::HexBytes(*message.address) + ", " + Count(message.dataSize.value_or(0), "byte");
  }
  if (message.maker.empty()) return "SysEx without a maker, " + Count(message.size, "byte");
  return "SysEx of maker " + sysex::HexBytes(message.maker) + ", " + Count(message.size, "byte");
}

// Reports the first fault found, so the order matters: a message cut short is called that whatever
// its checksum says, and a control message's own problem comes up only when the framing, checksum
// and data bytes raise none.
std::string Verdict(const ParsedMessage& message, const Recognised& recognised) {
  switch (message.ending) {
    case sysex::MessageEnd::kEndOfExclusive: break;
    case sysex::MessageEnd::kEndOfInput: return "cut short";
    case sysex::MessageEnd::kNextStart: return "cut short by the next F0";
    case sysex::MessageEnd::kStatusByte: return "cut short by status byte " + sysex::HexByte(message.cutBy);
  }
  if (message.checksum == sysex::ChecksumVerdict::kBad) {
    return "bad checksum (expected " + sysex::HexByte(message.expectedChecksum) + ")";
  }
  if (message.checksum == sysex::ChecksumVerdict::kMissing) return "too short for address and checksum";
  if (message.highByteOffset) return "data byte " + sysex::HexByte(message.highByte);
  if (!recognised.controlProblem.empty()) return "not valid: " + recognised.controlProblem;
  return "valid";
}

}  // namespace glowpad::monitor
