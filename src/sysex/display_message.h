// SPDX-License-Identifier: MIT
// The MT-32 display message: a Roland data-set (DT1) System Exclusive message
// that writes a text to the display address 20 00 00. Pure: bytes in, bytes out.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glowpad::sysex {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kStartOfExclusive = 0xF0;
inline constexpr std::uint8_t kEndOfExclusive = 0xF7;
inline constexpr std::uint8_t kRoland = 0x41;
inline constexpr std::uint8_t kMt32 = 0x16;
inline constexpr std::uint8_t kDataSet = 0x12;      // DT1
inline constexpr std::uint8_t kDataRequest = 0x11;  // RQ1
// The device ID a unit has from the factory (unit 17 on its panel).
inline constexpr std::uint8_t kFactoryDeviceId = 0x10;
inline constexpr std::uint8_t kHighestDeviceId = 31;
inline constexpr std::array<std::uint8_t, 3> kDisplayAddress{0x20, 0x00, 0x00};
// Characters the display shows at once.
inline constexpr std::size_t kDisplayWidth = 20;
// Bytes of a display message besides its text.
inline constexpr std::size_t kFrameBytes = 10;

// The Roland checksum over address and data: the value that brings their sum
// to a multiple of 128.
std::uint8_t RolandChecksum(std::span<const std::uint8_t> addressAndData);

// The nine frame bytes of a display message, in order: the eight before the
// text, then the one after the checksum.
std::array<std::uint8_t, 9> DisplayFrame(std::uint8_t deviceId = kFactoryDeviceId);

// Who a display message is for and how its text is laid out.
struct DisplaySettings {
  std::uint8_t deviceId = kFactoryDeviceId;  // the unit the message is for
  bool pad = false;  // the text padded with spaces to the display's width

  bool operator==(const DisplaySettings&) const = default;
};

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

// The whole display message for `text` (its character codes unchanged):
// frame, text, checksum, end of exclusive; text.size() + 10 bytes.
Bytes DisplayMessage(std::string_view text, std::uint8_t deviceId = kFactoryDeviceId);

// `text` padded with spaces to the display's 20 characters (a longer text is
// kept as it is), so that every unit shows exactly this text.
std::string PaddedToDisplay(std::string_view text);

// The bytes as upper-case hexadecimal pairs separated by single spaces.
std::string HexBytes(std::span<const std::uint8_t> bytes);
// One byte as a number in a sentence: "6Ch".
std::string HexByte(std::uint8_t byte);

}  // namespace glowpad::sysex
