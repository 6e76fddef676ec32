// SPDX-License-Identifier: MIT
#include "monitor/message_kind.h"

#include <algorithm>
#include <array>

namespace glowpad::monitor {
namespace {

using sysex::Address;
using sysex::ParsedMessage;

constexpr std::uint8_t kGsModel = 0x42;
constexpr std::uint8_t kUniversalNonRealTime = 0x7E;
constexpr std::uint8_t kGeneralMidi = 0x09;
constexpr std::uint8_t kGmOn = 0x01;
constexpr std::uint8_t kSynthMaker = 0x7D;
constexpr Address kGsResetAddress{0x40, 0x00, 0x7F};
constexpr Address kMt32DisplayReset{0x20, 0x01, 0x00};
constexpr Address kMt32ResetAddress{0x7F, 0x00, 0x00};
constexpr Address kXgSystemOnAddress{0x00, 0x00, 0x7E};
constexpr Address kXgPictureAddress{0x07, 0x00, 0x00};
// The MT-32's master volume: system area 10 00 00, parameter 16h.
constexpr std::uint8_t kSystemArea = 0x10;
constexpr std::uint8_t kMasterVolumeIndex = 0x16;

std::span<const std::uint8_t> DataOf(const ParsedMessage& message) {
  const std::size_t at = message.DataIndex();
  if (!message.dataSize || message.head.size() <= at) return {};
  const std::size_t size = std::min<std::size_t>(*message.dataSize, message.head.size() - at);
  return std::span(message.head).subspan(at, size);
}

Kind RolandKind(const ParsedMessage& m, std::size_t& offset) {
  if (m.command != sysex::kDataSet || !m.address) return Kind::kOther;
  const Address& a = *m.address;
  const std::uint64_t size = m.dataSize.value_or(0);
  if (m.model == sysex::kMt32) {
    if (a[0] == 0x20 && a[1] == 0x00) {
      offset = a[2];
      return Kind::kMt32Text;
    }
    if (a == kMt32DisplayReset) return Kind::kMt32DisplayReset;
    if (a == kMt32ResetAddress) return Kind::kMt32Reset;
    if (a[0] == kSystemArea && a[1] == 0x00 && a[2] <= kMasterVolumeIndex && a[2] + size > kMasterVolumeIndex) {
      offset = kMasterVolumeIndex - a[2];
      return Kind::kMt32MasterVolume;
    }
  }
  if (m.model == sysex::kSc55Display) {
    if (a[0] == 0x10 && a[1] == 0x00) {
      offset = a[2];
      return Kind::kSc55Text;
    }
    if (a == sysex::kGsPictureAddress) return Kind::kSc55Picture;
  }
  if (m.model == kGsModel && a == kGsResetAddress) return Kind::kGsReset;
  return Kind::kOther;
}

Kind YamahaKind(const ParsedMessage& m, std::size_t& offset) {
  if (m.model != sysex::kXg || !m.address) return Kind::kOther;
  const Address& a = *m.address;
  if (a[0] == 0x06 && a[1] == 0x00) {
    offset = a[2];
    return Kind::kXgLetters;
  }
  if (a == kXgPictureAddress) return Kind::kXgPicture;
  if (a == kXgSystemOnAddress) return Kind::kXgSystemOn;
  return Kind::kOther;
}

std::string HexAddress(const Address& a) { return sysex::HexBytes(a); }

std::string Count(std::uint64_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

Recognised Recognise(const ParsedMessage& message) {
  Recognised r;
  if (message.MakerIs(sysex::kRoland)) {
    r.kind = RolandKind(message, r.offset);
  } else if (message.MakerIs(sysex::kYamaha)) {
    r.kind = YamahaKind(message, r.offset);
  } else if (message.MakerIs(kSynthMaker)) {
    r.kind = Kind::kSynthCommand;
  } else if (message.MakerIs(kUniversalNonRealTime) && message.head.size() > 4 &&
             message.head[3] == kGeneralMidi && message.head[4] == kGmOn) {
    r.kind = Kind::kGmSystemOn;
  }
  if (r.kind != Kind::kOther) r.data = DataOf(message);
  return r;
}

std::string KindName(const ParsedMessage& message, const Recognised& recognised) {
  switch (recognised.kind) {
    case Kind::kMt32Text: return "MT-32 display text";
    case Kind::kMt32DisplayReset: return "MT-32 display reset";
    case Kind::kSc55Text: return "SC-55 display text";
    case Kind::kSc55Picture: return "SC-55 dot picture";
    case Kind::kXgLetters: return "XG display letters";
    case Kind::kXgPicture: return "XG display picture";
    case Kind::kGsReset: return "GS reset";
    case Kind::kGmSystemOn: return "GM System On";
    case Kind::kXgSystemOn: return "XG System On";
    case Kind::kMt32Reset: return "MT-32 all parameters reset";
    case Kind::kSynthCommand: return "7Dh synth command";
    case Kind::kMt32MasterVolume:  // named as the rest of the data sets
    case Kind::kOther: break;
  }
  if (message.MakerIs(sysex::kRoland) && message.command == sysex::kDataSet && message.address) {
    return "Roland DT1 to " + HexAddress(*message.address) + ", " + Count(message.dataSize.value_or(0), "byte");
  }
  if (message.maker.empty()) return "SysEx without a maker, " + Count(message.size, "byte");
  return "SysEx of maker " + sysex::HexBytes(message.maker) + ", " + Count(message.size, "byte");
}

std::string Verdict(const ParsedMessage& message) {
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
  return "valid";
}

}  // namespace glowpad::monitor
