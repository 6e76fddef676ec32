// SPDX-License-Identifier: MIT
// The display messages: the System Exclusive message that writes a text to
// the display of an MT-32 (a Roland data set to 20 00 00), of a GS module of
// the SC-55 family (a data set to 10 00 00) or of an XG module (a parameter
// change to 06 00 00). Pure: bytes in, bytes out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sysex/display_kinds.h"

namespace glowpad::sysex {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kStartOfExclusive = 0xF0;
inline constexpr std::uint8_t kEndOfExclusive = 0xF7;
inline constexpr std::uint8_t kDataSet = 0x12;      // DT1
inline constexpr std::uint8_t kDataRequest = 0x11;  // RQ1
// Yamaha: the high four bits of the device byte say what the message is.
inline constexpr std::uint8_t kXgParameterChange = 0x10;
// The device ID a unit has from the factory (unit 17 on an MT-32's panel).
// For XG it is the parameter-change byte for device number 0.
inline constexpr std::uint8_t kFactoryDeviceId = 0x10;
inline constexpr std::uint8_t kHighestDeviceId = 31;
inline constexpr std::uint8_t kHighestXgDeviceNumber = 15;
inline constexpr Address kDisplayAddress = DisplayRowOf(DisplayKind::kMt32Text)->address;
inline constexpr Address kGsTextAddress = DisplayRowOf(DisplayKind::kSc55Text)->address;
inline constexpr Address kGsPictureAddress = DisplayRowOf(DisplayKind::kSc55Picture)->address;
inline constexpr Address kXgLettersAddress = DisplayRowOf(DisplayKind::kXgText)->address;
inline constexpr Address kXgPictureAddress = DisplayRowOf(DisplayKind::kXgPicture)->address;
// Characters the MT-32's display shows at once.
inline constexpr std::size_t kDisplayWidth = DisplayRowOf(DisplayKind::kMt32Text)->width;
// Characters of a GS display text and of XG's display letters (2 lines of
// 16) at most.
inline constexpr std::size_t kWideDisplayWidth = DisplayRowOf(DisplayKind::kSc55Text)->width;
// Bytes of an MT-32 display message besides its text.
inline constexpr std::size_t kFrameBytes = 10;

// The Roland checksum over address and data: the value that brings their sum
// to a multiple of 128.
std::uint8_t RolandChecksum(std::span<const std::uint8_t> addressAndData);

// A Roland data set (DT1): F0 41 device model 12, address, data, checksum, F7.
Bytes RolandDataSet(std::uint8_t deviceId, std::uint8_t model, const Address& address,
                    std::span<const std::uint8_t> data);

// The display message of `row` holding `data`: a Roland data set, or a
// Yamaha parameter change (device number in the low four bits of `deviceId`).
Bytes DisplayMessageOf(const DisplayRow& row, std::uint8_t deviceId, std::span<const std::uint8_t> data);

// The row of a whole message (F0 ... F7) that is a display message: a Roland
// DT1 or a Yamaha parameter change to a display's address. nullptr for any
// other message.
const DisplayRow* DisplayRowOfMessage(std::span<const std::uint8_t> message);

// The nine frame bytes of an MT-32 display message, in order: the eight
// before the text, then the one after the checksum.
std::array<std::uint8_t, 9> DisplayFrame(std::uint8_t deviceId = kFactoryDeviceId);

// Who a display message is for and how its text is laid out.
struct DisplaySettings {
  // The unit the message is for: the device byte of the message. For XG its
  // low four bits are the device number (10h is device 0).
  std::uint8_t deviceId = kFactoryDeviceId;
  bool pad = false;  // the text padded with spaces to the model's TextWidth
  Model model = Model::kMt32;

  bool operator==(const DisplaySettings&) const = default;
};

// Why `text` cannot go to the unit as it stands (an empty SC-55 or XG text
// has no data, and receivers refuse it), as one line naming --pad; nullopt
// when it can. Message builds the bytes either way.
[[nodiscard]] std::optional<std::string> TextRefusal(std::string_view text, const DisplaySettings& settings);

// One display message, built once from its text and settings: the text as the
// display gets it, the message's bytes and their hexadecimal form.
class Message {
 public:
  Message(std::string_view text, DisplaySettings settings);

  const std::string& text() const { return text_; }
  const Bytes& bytes() const { return bytes_; }
  const std::string& hex() const { return hex_; }

  bool operator==(const Message& other) const { return bytes_ == other.bytes_; }

 private:
  std::string text_;
  Bytes bytes_;
  std::string hex_;
};

// The whole MT-32 display message for `text` (its character codes
// unchanged): frame, text, checksum, end of exclusive; text.size() + 10 bytes.
Bytes DisplayMessage(std::string_view text, std::uint8_t deviceId = kFactoryDeviceId);

// `text` padded with spaces to `width` characters (a longer text is kept as
// it is), so that every unit shows exactly this text.
std::string PaddedToDisplay(std::string_view text, std::size_t width = kDisplayWidth);

// Some receivers drop a Roland message whose checksum is 00h (their routine
// takes a sum of 0 for 128). The warning says so; the bytes stay as they are.
inline constexpr std::string_view kZeroChecksumWarning =
    "some receivers refuse a checksum of 00h; add or change a character";
// A whole Roland DT1 (F0 ... F7) whose checksum byte is 00h.
bool HasZeroChecksum(std::span<const std::uint8_t> message);

// The bytes as upper-case hexadecimal pairs separated by single spaces.
std::string HexBytes(std::span<const std::uint8_t> bytes);
// One byte as a number in a sentence: "6Ch".
std::string HexByte(std::uint8_t byte);

}  // namespace glowpad::sysex
