// SPDX-License-Identifier: MIT
#include "sysex/sysex_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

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
// Seven bytes, with no checksum among them, so this is also the index of the first data byte.
constexpr std::size_t kYamahaOverhead = kYamahaAddressIndex + kAddressSize;

constexpr std::uint8_t kExtendedMaker = 0x00;
constexpr std::size_t kExtendedMakerSize = 3;

constexpr bool IsStatusByte(std::uint8_t byte) { return byte >= 0x80; }

// The index of the first status byte of `bytes`, or its size: eight bytes at
// a time while none of them is one.
std::size_t FirstStatusByte(std::span<const std::uint8_t> bytes) {
  // The top bit of each of the eight bytes, so the test holds in either byte order. The word only
  // tells that a status byte is there; the byte loop below finds which one, and also covers the
  // last bytes that do not fill a word.
  constexpr std::uint64_t kTopBits = 0x8080808080808080;
  std::size_t i = 0;
  for (std::uint64_t word; i + 8 <= bytes.size(); i += 8) {
    std::memcpy(&word, bytes.data() + i, 8);
    if (word & kTopBits) break;
  }
  while (i < bytes.size() && !IsStatusByte(bytes[i])) ++i;
  return i;
}

// `contentSize`: the bytes of the message without a final F7. The fields
// read from the head lie in its first bytes, which the head always holds.
void DecodeRoland(ParsedMessage& message, std::uint64_t contentSize) {
  const Bytes& head = message.head;
  if (contentSize > kDeviceIndex) message.deviceId = head[kDeviceIndex];
  if (contentSize > kModelIndex) message.model = head[kModelIndex];
  if (contentSize > kCommandIndex) message.command = head[kCommandIndex];
  // An absent command is unequal to both, so a message cut before its command byte returns here
  // too.
  if (message.command != kDataSet && message.command != kDataRequest) return;

  const bool complete = message.ending == MessageEnd::kEndOfExclusive;
  // A complete message needs 9 bytes, the checksum included; a cut one needs only the 8 up to the
  // end of the address.
  const bool roomForAddress = contentSize >= kAddressIndex + kAddressSize + (complete ? 1 : 0);
  if (roomForAddress) {
    message.address = Address{head[kAddressIndex], head[kAddressIndex + 1], head[kAddressIndex + 2]};
  }
  if (!complete) return;
  if (!roomForAddress) {
    message.checksum = ChecksumVerdict::kMissing;
    return;
  }
  // With 29 bytes before the F7 there are 20 data bytes. Setting dataSize is also what makes
  // MessageBuilder::Finish judge the checksum, so the early returns above leave it unset.
  message.dataSize = contentSize - kRolandOverhead;
}

void DecodeYamaha(ParsedMessage& message, std::uint64_t contentSize) {
  const Bytes& head = message.head;
  if (contentSize > kDeviceIndex) message.deviceId = head[kDeviceIndex];
  if (contentSize > kModelIndex) message.model = head[kModelIndex];
  // Other Yamaha messages get no address, and so no display row.
  if (!message.deviceId || (*message.deviceId & 0xF0) != kXgParameterChange) return;
  if (contentSize >= kYamahaOverhead) {
    message.address = Address{head[kYamahaAddressIndex], head[kYamahaAddressIndex + 1], head[kYamahaAddressIndex + 2]};
    // The size of a cut message's data is left unset, though its address is kept.
    if (message.ending == MessageEnd::kEndOfExclusive) message.dataSize = contentSize - kYamahaOverhead;
  }
}

// Reads the ending, size and head, so it must run after the last byte is kept.
void Decode(ParsedMessage& message) {
  const bool complete = message.ending == MessageEnd::kEndOfExclusive;
  const std::uint64_t contentSize = message.size - (complete ? 1 : 0);
  if (contentSize <= kMakerIndex) return;
  const std::uint8_t first = message.head[kMakerIndex];
  const std::size_t makerSize = first == kExtendedMaker ? kExtendedMakerSize : 1;
  // An extended maker ID cut short leaves `maker` empty, so MakerIs is false for every ID.
  if (contentSize < kMakerIndex + makerSize) return;
  message.maker.assign(message.head.begin() + kMakerIndex,
                       message.head.begin() + static_cast<std::ptrdiff_t>(kMakerIndex + makerSize));
  if (first == kRoland) DecodeRoland(message, contentSize);
  if (first == kYamaha) DecodeYamaha(message, contentSize);
}

}  // namespace

// kNotChecked passes: a message of another maker needs only its F7 and 7-bit data.
bool ParsedMessage::Valid() const {
  return ending == MessageEnd::kEndOfExclusive && checksum != ChecksumVerdict::kBad &&
         checksum != ChecksumVerdict::kMissing && !highByteOffset;
}

bool ParsedMessage::IsDisplayMessage() const { return Display() == DisplayKind::kMt32Text; }

const DisplayRow* ParsedMessage::Row() const {
  if (maker.size() != 1 || !model || !address) return nullptr;
  // A Roland display message is a data set; a Yamaha one a parameter change,
  // which is all the reader takes an address of.
  if (maker[0] == kRoland && command != kDataSet) return nullptr;
  return DisplayRowAt(maker[0], *model, *address);
}

DisplayKind ParsedMessage::Display() const {
  const DisplayRow* row = Row();
  return row == nullptr ? DisplayKind::kNone : row->kind;
}

// Gives 7 for Yamaha and 8 for any other maker; it says where data starts only if the message has
// an address.
std::size_t ParsedMessage::DataIndex() const {
  return MakerIs(kYamaha) ? kYamahaOverhead : kAddressIndex + kAddressSize;
}

void MessageBuilder::Begin(std::uint64_t offset) {
  // A fresh message that uses the buffers of the last one again.
  ParsedMessage fresh;
  // Moving each buffer over and then clearing it drops the old bytes but lets the next message
  // reuse the memory.
  for (Bytes ParsedMessage::*buffer :
       {&ParsedMessage::head, &ParsedMessage::tail, &ParsedMessage::whole, &ParsedMessage::maker}) {
    fresh.*buffer = std::move(message_.*buffer);
    (fresh.*buffer).clear();
  }
  fresh.start = offset;
  message_ = std::move(fresh);
  // tail_ needs no reset, since Finish reads only the slots this message has written.
  sumFromAddress_ = 0;
  lastByte_ = 0;
  active_ = true;
  // Goes through Keep, as Add would record the F0 as a high data byte.
  Keep(kStartOfExclusive);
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

// Leaves the same state as Add called for each byte, but does not look for high bytes, so the
// caller must pass data bytes only.
void MessageBuilder::AddDataBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  const std::uint64_t first = message_.size;  // the index of bytes[0] in the message
  if (message_.head.size() < kHeadBytes) {
    const std::size_t kept = std::min(kHeadBytes - message_.head.size(), bytes.size());
    message_.head.insert(message_.head.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept));
  }
  if (keepWhole_) message_.whole.insert(message_.whole.end(), bytes.begin(), bytes.end());
  // Only the last four bytes of the run can stay in the ring, each in the slot Keep would use. Six
  // bytes from index 10 on: those at 12 to 15 go to slots 0 to 3.
  for (std::size_t i = bytes.size() - std::min(bytes.size(), kTailBytes); i < bytes.size(); ++i) {
    tail_[(first + i) % kTailBytes] = bytes[i];
  }
  const std::size_t beforeAddress =
      first >= kAddressIndex ? 0 : std::min<std::size_t>(bytes.size(), kAddressIndex - static_cast<std::size_t>(first));
  // Header bytes stay out of the sum: nine bytes from index 1 on skip four, and the sum starts at
  // index 5. A run that ends before the address leaves the sum and lastByte_ alone.
  if (beforeAddress < bytes.size()) {
    unsigned sum = 0;
    for (std::size_t i = beforeAddress; i < bytes.size(); ++i) sum += bytes[i];
    sumFromAddress_ = (sumFromAddress_ + sum) % 128;
    lastByte_ = bytes.back();
  }
  message_.size += bytes.size();
}

const ParsedMessage& MessageBuilder::Finish(MessageEnd ending, std::uint64_t offset, std::uint8_t cutBy) {
  message_.ending = ending;
  if (ending == MessageEnd::kEndOfExclusive) {
    // Keep counts the F7 in the size and tail but not in the sum, so lastByte_ is still the
    // checksum.
    Keep(kEndOfExclusive);
    message_.end = offset + 1;
  } else {
    message_.end = offset;
    message_.cutBy = cutBy;
  }
  // Unrolls the ring, oldest byte first: a message of 10 bytes takes slots 2, 3, 0 and 1.
  const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(message_.size, kTailBytes));
  for (std::size_t i = 0; i < kept; ++i) {
    message_.tail.push_back(tail_[(message_.size - kept + i) % kTailBytes]);
  }
  Decode(message_);
  if (message_.dataSize && message_.MakerIs(kRoland)) {
    // The checksum brings the sum from the address on to a multiple of 128.
    const unsigned sumBeforeChecksum = (sumFromAddress_ + 128 - lastByte_ % 128) % 128;
    // If address and data add up to 85, the checksum is 43. The last remainder turns 128 into 0
    // when the sum is already a multiple of 128.
    message_.expectedChecksum = static_cast<std::uint8_t>((128 - sumBeforeChecksum) % 128);
    message_.checksum = lastByte_ == message_.expectedChecksum ? ChecksumVerdict::kOk : ChecksumVerdict::kBad;
  }
  active_ = false;
  return message_;
}

// The size is raised last because it is the index, and so the ring slot, of the byte being kept.
void MessageBuilder::Keep(std::uint8_t byte) {
  if (message_.head.size() < kHeadBytes) message_.head.push_back(byte);
  if (keepWhole_) message_.whole.push_back(byte);
  tail_[message_.size % kTailBytes] = byte;
  ++message_.size;
}

// An open message or junk run stays in the members between calls, so a chunk may end at any byte.
void SysexStreamParser::Feed(std::span<const std::uint8_t> bytes, StreamSink& sink) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::uint8_t byte = bytes[at];
    if (message_.active()) {
      if (!IsStatusByte(byte)) {
        at = TakeDataBytes(bytes, at);
        continue;
      }
      if (byte == kEndOfExclusive) {
        sink.OnMessage(message_.Finish(MessageEnd::kEndOfExclusive, offset_));
        ++offset_;
        ++at;
        continue;
      }
      // A device ends the message at any other status byte, which then
      // starts a message or is junk.
      const MessageEnd ending = byte == kStartOfExclusive ? MessageEnd::kNextStart : MessageEnd::kStatusByte;
      // The cutting byte is not consumed: control falls through with `at` and offset_ unchanged,
      // and the same byte starts the next message or junk. In F0 41 F8 the message has two bytes
      // and the junk starts at the F8.
      sink.OnMessage(message_.Finish(ending, offset_, byte));
    }
    if (byte == kStartOfExclusive) {
      // Junk is handed over before the message begins, which keeps the sink's calls in stream
      // order and means the two are never open together.
      EndJunk(sink);
      message_.Begin(offset_++);
      ++at;
      continue;
    }
    at = TakeJunk(bytes, at);
  }
}

void SysexStreamParser::Finish(StreamSink& sink) {
  if (message_.active()) sink.OnMessage(message_.Finish(MessageEnd::kEndOfInput, offset_));
  EndJunk(sink);
}

std::vector<StreamItem> SysexStreamParser::TakeItems() {
  std::vector<StreamItem> taken;
  taken.swap(collected_.items);
  return taken;
}

// Feed calls this at a data byte, so it moves on by at least one. If no status byte follows, the
// message stays open for the next chunk.
std::size_t SysexStreamParser::TakeDataBytes(std::span<const std::uint8_t> bytes, std::size_t at) {
  const std::size_t end = at + FirstStatusByte(bytes.subspan(at));
  message_.AddDataBytes(bytes.subspan(at, end - at));
  offset_ += end - at;
  return end;
}

// Junk runs up to the next F0.
std::size_t SysexStreamParser::TakeJunk(std::span<const std::uint8_t> bytes, std::size_t at) {
  const void* next = std::memchr(bytes.data() + at, kStartOfExclusive, bytes.size() - at);
  const std::size_t end = next == nullptr ? bytes.size() : static_cast<const std::uint8_t*>(next) - bytes.data();
  // Junk that continues from an earlier chunk keeps its start and head.
  if (!junk_) junk_ = JunkRun{offset_, offset_, 0, {}};
  // Falls to 0 once the head is full; the size still counts every byte.
  const std::size_t kept = std::min(kJunkHeadBytes - junk_->head.size(), end - at);
  junk_->head.insert(junk_->head.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + kept));
  // Size adds up the bytes seen while the end follows offset_, so a SkipTo within a run widens its
  // span but not its size.
  junk_->size += end - at;
  offset_ += end - at;
  junk_->end = offset_;
  return end;
}

void SysexStreamParser::EndJunk(StreamSink& sink) {
  if (!junk_) return;
  sink.OnJunk(*junk_);
  junk_.reset();
}

std::vector<StreamItem> ParseSysexStream(std::span<const std::uint8_t> bytes) {
  SysexStreamParser parser;
  parser.Feed(bytes);
  // Without this, a message or junk still open at the last byte would be missing from the items.
  parser.Finish();
  return parser.TakeItems();
}

}  // namespace glowpad::sysex
