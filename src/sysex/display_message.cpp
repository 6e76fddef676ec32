// SPDX-License-Identifier: MIT
#include "sysex/display_message.h"

namespace glowpad::sysex {

std::uint8_t RolandChecksum(std::span<const std::uint8_t> addressAndData) {
  unsigned sum = 0;
  for (std::uint8_t byte : addressAndData) sum += byte;
  return static_cast<std::uint8_t>((128 - sum % 128) % 128);
}

std::array<std::uint8_t, 9> DisplayFrame(std::uint8_t deviceId) {
  return {kStartOfExclusive, kRoland,           deviceId,          kMt32,          kDataSet,
          kDisplayAddress[0], kDisplayAddress[1], kDisplayAddress[2], kEndOfExclusive};
}

Bytes DisplayMessage(std::string_view text, std::uint8_t deviceId) {
  const std::array<std::uint8_t, 9> frame = DisplayFrame(deviceId);
  Bytes message;
  message.reserve(text.size() + kFrameBytes);
  for (std::size_t i = 0; i < 8; ++i) message.push_back(frame[i]);
  for (char c : text) message.push_back(static_cast<std::uint8_t>(c));
  constexpr std::size_t kAddressOffset = 5;  // address and data follow F0 41 dev model cmd
  message.push_back(RolandChecksum(std::span(message).subspan(kAddressOffset)));
  message.push_back(frame[8]);
  return message;
}

Message::Message(std::string_view text, DisplaySettings settings)
    : text_(settings.pad ? PaddedToDisplay(text) : std::string(text)),
      bytes_(DisplayMessage(text_, settings.deviceId)),
      hex_(HexBytes(bytes_)) {}

std::string PaddedToDisplay(std::string_view text) {
  std::string padded(text);
  if (padded.size() < kDisplayWidth) padded.resize(kDisplayWidth, ' ');
  return padded;
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 3);
  for (std::uint8_t byte : bytes) {
    if (!hex.empty()) hex += ' ';
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

std::string HexByte(std::uint8_t byte) { return HexBytes(std::span(&byte, 1)) + "h"; }

}  // namespace glowpad::sysex
