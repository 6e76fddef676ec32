// SPDX-License-Identifier: MIT
#include "sysex/display_message.h"

namespace glowpad::sysex {

namespace {

// The span only points into `text`, whose characters must outlive it.
std::span<const std::uint8_t> TextBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// XG display letters: a parameter change to 06 00 00, without a checksum.
Bytes XgLettersMessage(std::string_view text, std::uint8_t deviceId) {
  // Only the low four bits of the device id are used, so 12 hex and 02 hex give the same byte.
  // RolandDataSet puts its id in whole.
  const std::uint8_t device = kXgParameterChange | (deviceId & 0x0F);
  Bytes message{kStartOfExclusive, kYamaha, device, kXg};
  message.insert(message.end(), kXgLettersAddress.begin(), kXgLettersAddress.end());
  message.insert(message.end(), text.begin(), text.end());
  message.push_back(kEndOfExclusive);
  return message;
}

// The text as the model's message holds it: a GS display text always has
// its 32 characters (receivers that read a fixed 32 fail on fewer).
std::string LaidOut(std::string_view text, const DisplaySettings& settings) {
  // `pad` has no say for this model: a text of 40 characters loses its last 8, and one of 5 gains
  // 27 spaces.
  if (settings.model == Model::kSc55) {
    std::string exact(text.substr(0, kWideDisplayWidth));
    exact.resize(kWideDisplayWidth, ' ');
    return exact;
  }
  // Padding never shortens, so a text wider than the display stays whole here.
  return settings.pad ? PaddedToDisplay(text, TextWidth(settings.model)) : std::string(text);
}

// Expects text that LaidOut has already fitted; nothing is padded or cut at this point.
Bytes TextMessage(std::string_view text, const DisplaySettings& settings) {
  switch (settings.model) {
    case Model::kSc55: return RolandDataSet(settings.deviceId, kSc55Display, kGsTextAddress, TextBytes(text));
    case Model::kXg: return XgLettersMessage(text, settings.deviceId);
    default: return DisplayMessage(text, settings.deviceId);
  }
}

}  // namespace

std::string_view ModelName(Model model) {
  switch (model) {
    case Model::kSc55: return "sc55";
    case Model::kXg: return "xg";
    default: return "mt32";
  }
}

std::optional<Model> ModelNamed(std::string_view name) {
  // Names are compared through ModelName, so each spelling is kept in one place. The match is
  // exact, and "SC55" finds nothing. A new model has to join this list to be found.
  for (Model model : {Model::kMt32, Model::kSc55, Model::kXg}) {
    if (ModelName(model) == name) return model;
  }
  return std::nullopt;
}

std::size_t TextWidth(Model model) { return model == Model::kMt32 ? kDisplayWidth : kWideDisplayWidth; }

std::uint8_t RolandChecksum(std::span<const std::uint8_t> addressAndData) {
  unsigned sum = 0;
  for (std::uint8_t byte : addressAndData) sum += byte;
  // Brings the sum of address, data and checksum to a multiple of 128: bytes 10 00 00 41 hex add
  // up to 81, giving 47. The outer remainder turns 128 into 0 when the sum is already a multiple,
  // as a data byte must stay below 128.
  return static_cast<std::uint8_t>((128 - sum % 128) % 128);
}

Bytes RolandDataSet(std::uint8_t deviceId, std::uint8_t model, const Address& address,
                    std::span<const std::uint8_t> data) {
  Bytes message{kStartOfExclusive, kRoland, deviceId, model, kDataSet};
  message.reserve(data.size() + kFrameBytes);
  message.insert(message.end(), address.begin(), address.end());
  message.insert(message.end(), data.begin(), data.end());
  constexpr std::size_t kAddressOffset = 5;  // address and data follow F0 41 dev model cmd
  // Must run before the end byte is added, since the subspan reaches to the end of the message as
  // it is now.
  message.push_back(RolandChecksum(std::span(message).subspan(kAddressOffset)));
  message.push_back(kEndOfExclusive);
  return message;
}

// The bytes that do not depend on the text: eight that precede it and the end byte. DisplayMessage
// has the text and its checksum between them.
std::array<std::uint8_t, 9> DisplayFrame(std::uint8_t deviceId) {
  return {kStartOfExclusive, kRoland,           deviceId,          kMt32,          kDataSet,
          kDisplayAddress[0], kDisplayAddress[1], kDisplayAddress[2], kEndOfExclusive};
}

Bytes DisplayMessage(std::string_view text, std::uint8_t deviceId) {
  return RolandDataSet(deviceId, kMt32, kDisplayAddress, TextBytes(text));
}

// Each member is built from the one before it, and members are initialized in the order the class
// declares them, so that order must stay text_, bytes_, hex_.
Message::Message(std::string_view text, DisplaySettings settings)
    : text_(LaidOut(text, settings)), bytes_(TextMessage(text_, settings)), hex_(HexBytes(bytes_)) {}

std::string PaddedToDisplay(std::string_view text, std::size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.resize(width, ' ');
  return padded;
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  // Two digits and a space for each byte, one more than needed, as no space follows the last.
  hex.reserve(bytes.size() * 3);
  for (std::uint8_t byte : bytes) {
    if (!hex.empty()) hex += ' ';
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

// The span covers the parameter itself and is used only during the call: 10 hex gives "10h".
std::string HexByte(std::uint8_t byte) { return HexBytes(std::span(&byte, 1)) + "h"; }

}  // namespace glowpad::sysex
