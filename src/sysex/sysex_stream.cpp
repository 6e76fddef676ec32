// SPDX-License-Identifier: MIT
#include "sysex/sysex_stream.h"

#include <algorithm>

namespace glowpad::sysex {

namespace {

// Byte positions in a Roland message: F0, maker, device, model, command, then
// the address; the checksum is the last byte before F7.
constexpr std::size_t kMakerIndex = 1;
constexpr std::size_t kDeviceIndex = 2;
constexpr std::size_t kModelIndex = 3;
constexpr std::size_t kCommandIndex = 4;
constexpr std::size_t kAddressIndex = 5;
constexpr std::size_t kAddressSize = 3;
// F0 and the four header bytes, the address and the checksum.
constexpr std::size_t kRolandOverhead = kAddressIndex + kAddressSize + 1;
// Yamaha: F0, maker, device, model, then the address of a parameter change.
constexpr std::size_t kYamahaAddressIndex = 4;
constexpr std::size_t kYamahaOverhead = kYamahaAddressIndex + kAddressSize;

constexpr std::uint8_t kExtendedMaker = 0x00;
constexpr std::size_t kExtendedMakerSize = 3;

constexpr bool IsStatusByte(std::uint8_t byte) { return byte >= 0x80; }

// `contentSize`: the bytes of the message without a final F7. The fields
// read from the head lie in its first bytes, which the head always holds.
void DecodeRoland(ParsedMessage& message, std::uint64_t contentSize) {
  const Bytes& head = message.head;
  if (contentSize > kDeviceIndex) message.deviceId = head[kDeviceIndex];
  if (contentSize > kModelIndex) message.model = head[kModelIndex];
  if (contentSize > kCommandIndex) message.command = head[kCommandIndex];
  if (message.command != kDataSet && message.command != kDataRequest) return;

  const bool complete = message.ending == MessageEnd::kEndOfExclusive;
  const bool roomForAddress = contentSize >= kAddressIndex + kAddressSize + (complete ? 1 : 0);
  if (roomForAddress) {
    message.address = Address{head[kAddressIndex], head[kAddressIndex + 1], head[kAddressIndex + 2]};
  }
  if (!complete) return;
  if (!roomForAddress) {
    message.checksum = ChecksumVerdict::kMissing;
    return;
  }
  message.dataSize = contentSize - kRolandOverhead;
}

void DecodeYamaha(ParsedMessage& message, std::uint64_t contentSize) {
  const Bytes& head = message.head;
  if (contentSize > kDeviceIndex) message.deviceId = head[kDeviceIndex];
  if (contentSize > kModelIndex) message.model = head[kModelIndex];
  if (!message.deviceId || (*message.deviceId & 0xF0) != kXgParameterChange) return;
  if (contentSize >= kYamahaOverhead) {
    message.address = Address{head[kYamahaAddressIndex], head[kYamahaAddressIndex + 1], head[kYamahaAddressIndex + 2]};
    if (message.ending == MessageEnd::kEndOfExclusive) message.dataSize = contentSize - kYamahaOverhead;
  }
}

void Decode(ParsedMessage& message) {
  const bool complete = message.ending == MessageEnd::kEndOfExclusive;
  const std::uint64_t contentSize = message.size - (complete ? 1 : 0);
  if (contentSize <= kMakerIndex) return;
  const std::uint8_t first = message.head[kMakerIndex];
  const std::size_t makerSize = first == kExtendedMaker ? kExtendedMakerSize : 1;
  if (contentSize < kMakerIndex + makerSize) return;
  message.maker.assign(message.head.begin() + kMakerIndex,
                       message.head.begin() + static_cast<std::ptrdiff_t>(kMakerIndex + makerSize));
  if (first == kRoland) DecodeRoland(message, contentSize);
  if (first == kYamaha) DecodeYamaha(message, contentSize);
}

}  // namespace

bool ParsedMessage::Valid() const {
  return ending == MessageEnd::kEndOfExclusive && checksum != ChecksumVerdict::kBad &&
         checksum != ChecksumVerdict::kMissing && !highByteOffset;
}

bool ParsedMessage::IsDisplayMessage() const { return Display() == DisplayKind::kMt32Text; }

DisplayKind ParsedMessage::Display() const {
  if (maker == Bytes{kYamaha}) {
    const bool letters = model == kXg && address == kXgLettersAddress;
    return letters ? DisplayKind::kXgLetters : DisplayKind::kNone;
  }
  if (maker != Bytes{kRoland} || command != kDataSet) return DisplayKind::kNone;
  if (model == kMt32 && address == kDisplayAddress) return DisplayKind::kMt32Text;
  if (model == kSc55Display && address == kGsTextAddress) return DisplayKind::kGsText;
  if (model == kSc55Display && address == kGsPictureAddress) return DisplayKind::kGsPicture;
  return DisplayKind::kNone;
}

std::size_t ParsedMessage::DataIndex() const {
  return maker == Bytes{kYamaha} ? kYamahaOverhead : kAddressIndex + kAddressSize;
}

void MessageBuilder::Begin(std::uint64_t offset) {
  message_ = ParsedMessage{};
  message_.start = offset;
  sumFromAddress_ = 0;
  lastByte_ = 0;
  active_ = true;
  Keep(kStartOfExclusive);
}

void MessageBuilder::Keep(std::uint8_t byte) {
  if (message_.head.size() < kHeadBytes) message_.head.push_back(byte);
  if (keepWhole_) message_.whole.push_back(byte);
  tail_[message_.size % kTailBytes] = byte;
  ++message_.size;
}

void MessageBuilder::Add(std::uint8_t byte, std::uint64_t offset) {
  const std::uint64_t index = message_.size;
  Keep(byte);
  if (IsStatusByte(byte) && !message_.highByteOffset) {
    message_.highByteOffset = offset;
    message_.highByte = byte;
  }
  if (index >= kAddressIndex) {
    sumFromAddress_ = (sumFromAddress_ + byte) % 128;
    lastByte_ = byte;
  }
}

ParsedMessage MessageBuilder::Finish(MessageEnd ending, std::uint64_t offset, std::uint8_t cutBy) {
  message_.ending = ending;
  if (ending == MessageEnd::kEndOfExclusive) {
    Keep(kEndOfExclusive);
    message_.end = offset + 1;
  } else {
    message_.end = offset;
    message_.cutBy = cutBy;
  }
  const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(message_.size, kTailBytes));
  for (std::size_t i = 0; i < kept; ++i) {
    message_.tail.push_back(tail_[(message_.size - kept + i) % kTailBytes]);
  }
  Decode(message_);
  if (message_.dataSize && message_.maker == Bytes{kRoland}) {
    // The checksum brings the sum from the address on to a multiple of 128.
    const unsigned sumBeforeChecksum = (sumFromAddress_ + 128 - lastByte_ % 128) % 128;
    message_.expectedChecksum = static_cast<std::uint8_t>((128 - sumBeforeChecksum) % 128);
    message_.checksum = lastByte_ == message_.expectedChecksum ? ChecksumVerdict::kOk : ChecksumVerdict::kBad;
  }
  active_ = false;
  return std::move(message_);
}

void SysexStreamParser::Feed(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) Step(byte);
}

void SysexStreamParser::Step(std::uint8_t byte) {
  if (message_.active()) {
    if (byte == kEndOfExclusive) {
      items_.emplace_back(message_.Finish(MessageEnd::kEndOfExclusive, offset_));
      ++offset_;
      return;
    }
    if (!IsStatusByte(byte)) {
      message_.Add(byte, offset_++);
      return;
    }
    // A device ends the message at any other status byte.
    const MessageEnd ending = byte == kStartOfExclusive ? MessageEnd::kNextStart : MessageEnd::kStatusByte;
    items_.emplace_back(message_.Finish(ending, offset_, byte));
  }
  if (byte == kStartOfExclusive) {
    EndJunk();
    message_.Begin(offset_++);
    return;
  }
  if (!junk_) junk_ = JunkRun{offset_, offset_, {}};
  if (junk_->head.size() < kJunkHeadBytes) junk_->head.push_back(byte);
  junk_->end = ++offset_;
}

void SysexStreamParser::EndJunk() {
  if (!junk_) return;
  items_.emplace_back(std::move(*junk_));
  junk_.reset();
}

void SysexStreamParser::Finish() {
  if (message_.active()) items_.emplace_back(message_.Finish(MessageEnd::kEndOfInput, offset_));
  EndJunk();
}

std::vector<StreamItem> SysexStreamParser::TakeItems() {
  std::vector<StreamItem> taken;
  taken.swap(items_);
  return taken;
}

std::vector<StreamItem> ParseSysexStream(std::span<const std::uint8_t> bytes) {
  SysexStreamParser parser;
  parser.Feed(bytes);
  parser.Finish();
  return parser.TakeItems();
}

}  // namespace glowpad::sysex
