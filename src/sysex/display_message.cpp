// SPDX-License-Identifier: MIT
#include "sysex/display_message.h"

#include <algorithm>

namespace glowpad::sysex {

namespace {

// A view, not a copy: the text must outlive the span, which is why the constructor of Message
// passes its own text_ and not a temporary.
std::span<const std::uint8_t> TextBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A Yamaha parameter change to `address`, without a checksum; the device
// byte carries the device number in its low four bits.
Bytes YamahaParameterChange(std::uint8_t deviceId, std::uint8_t model, const Address& address,
                            std::span<const std::uint8_t> data) {
  // The mask keeps the number from spilling into the four bits that say what the message is: a
  // deviceId of 10h gives 10h (device 0), and 13h gives 13h (device 3).
  const std::uint8_t device = kXgParameterChange | (deviceId & 0x0F);
  Bytes message{kStartOfExclusive, kYamaha, device, model};
  message.insert(message.end(), address.begin(), address.end());
  message.insert(message.end(), data.begin(), data.end());
  message.push_back(kEndOfExclusive);
  return message;
}

// The text as the model's message holds it: as typed, cut to the width the
// message holds, padded to it with --pad.
std::string LaidOut(std::string_view text, const DisplaySettings& settings) {
  const DisplayRow& row = TextRow(settings.model);
  // Only the SC-55 and XG texts are cut, at 32 characters; an MT-32 text of more than 20 stays
  // whole and makes a longer message.
  if (settings.model != Model::kMt32) text = text.substr(0, row.width);
  return settings.pad ? PaddedToDisplay(text, row.width) : std::string(text);
}

// Lower case, and without the hyphen people write in model names.
std::string Folded(std::string_view name) {
  std::string folded;
  for (char c : name) {
    if (c == '-') continue;
    folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return folded;
}

// ModelNamed searches this list, so a model left out of it cannot be named.
constexpr std::array<Model, 3> kModels{Model::kMt32, Model::kSc55, Model::kXg};

}  // namespace

Bytes DisplayMessageOf(const DisplayRow& row, std::uint8_t deviceId, std::span<const std::uint8_t> data) {
  if (row.maker == kYamaha) return YamahaParameterChange(deviceId, row.modelByte, row.address, data);
  return RolandDataSet(deviceId, row.modelByte, row.address, data);
}

const DisplayRow* DisplayRowOfMessage(std::span<const std::uint8_t> message) {
  // F0, maker, device, model, then the command and address (Roland) or the
  // address (Yamaha), at least one more byte and F7.
  constexpr std::size_t kLeast = 8;
  // The size is tested first, since message[0] and back() must not be read from an empty span.
  if (message.size() < kLeast || message[0] != kStartOfExclusive || message.back() != kEndOfExclusive) {
    return nullptr;
  }
  std::size_t addressAt = 4;
  if (message[1] == kRoland) {
    // A DT1 needs ten bytes: five before the address, three of address, the checksum and F7. The
    // checksum's value is not compared here.
    if (message[4] != kDataSet || message.size() < kLeast + 2) return nullptr;
    addressAt = 5;
  } else if (message[1] != kYamaha || (message[2] & 0xF0) != kXgParameterChange) {
    return nullptr;
  }
  const Address address{message[addressAt], message[addressAt + 1], message[addressAt + 2]};
  // The pointer leads into the constexpr table, so it stays valid for the whole run and nobody
  // frees it.
  return DisplayRowAt(message[1], message[3], address);
}

const DisplayRow& TextRow(Model model) {
  for (const DisplayRow& row : kDisplayRows) {
    if (row.model == model && !row.picture()) return row;
  }
  // Reached only by a model without a text row; it gives the reference something to refer to.
  return kDisplayRows[0];
}

const DisplayRow* PictureRow(Model model) {
  for (const DisplayRow& row : kDisplayRows) {
    if (row.model == model && row.picture()) return &row;
  }
  return nullptr;
}

// Each name must be in the form Folded produces, lower case without a hyphen, or ModelNamed can
// never match it.
std::string_view ModelName(Model model) {
  switch (model) {
    case Model::kSc55: return "sc55";
    case Model::kXg: return "xg";
    default: return "mt32";
  }
}

std::optional<Model> ModelNamed(std::string_view name) {
  const std::string folded = Folded(name);
  for (Model model : kModels) {
    if (ModelName(model) == folded) return model;
  }
  return std::nullopt;
}

std::optional<std::vector<Model>> ModelsNamed(std::string_view names) {
  std::vector<Model> models;
  while (true) {
    const std::size_t comma = names.find(',');
    const std::optional<Model> model = ModelNamed(names.substr(0, comma));
    // An empty list or a trailing comma leaves an empty name, which is no model, so both end here.
    // Blanks are not trimmed: "mt32, xg" fails at " xg".
    if (!model || std::find(models.begin(), models.end(), *model) != models.end()) return std::nullopt;
    models.push_back(*model);
    if (comma == std::string_view::npos) return models;
    names.remove_prefix(comma + 1);
  }
}

std::string ModelNames() { return "mt32, sc55 or xg"; }

std::size_t TextWidth(Model model) { return TextRow(model).width; }

std::optional<std::string> TextRefusal(std::string_view text, const DisplaySettings& settings) {
  const DisplayRow& row = TextRow(settings.model);
  // Padding settles the matter because LaidOut then turns an empty text into a full width of
  // spaces.
  if (!text.empty() || settings.pad || row.emptyAllowed) return std::nullopt;
  return "an empty " + std::string(ModelName(settings.model)) +
         " text has no data and receivers refuse it; give a text, or --pad to send blanks";
}

bool HasZeroChecksum(std::span<const std::uint8_t> message) {
  constexpr std::size_t kLeast = 10;  // F0 41 dev model 12, address, checksum, F7
  return message.size() >= kLeast && message[0] == kStartOfExclusive && message[1] == kRoland &&
         message[4] == kDataSet && message.back() == kEndOfExclusive && message[message.size() - 2] == 0x00;
}

std::uint8_t RolandChecksum(std::span<const std::uint8_t> addressAndData) {
  unsigned sum = 0;
  for (std::uint8_t byte : addressAndData) sum += byte;
  // For 20 00 00 and the text "A" (41h) the sum is 97 and the checksum 31 (1Fh). The outer
  // remainder turns 128 into 0 when the sum is already a multiple of 128, as 80h would not be a
  // seven-bit data byte.
  return static_cast<std::uint8_t>((128 - sum % 128) % 128);
}

Bytes RolandDataSet(std::uint8_t deviceId, std::uint8_t model, const Address& address,
                    std::span<const std::uint8_t> data) {
  Bytes message{kStartOfExclusive, kRoland, deviceId, model, kDataSet};
  message.reserve(data.size() + kFrameBytes);
  message.insert(message.end(), address.begin(), address.end());
  message.insert(message.end(), data.begin(), data.end());
  constexpr std::size_t kAddressOffset = 5;  // address and data follow F0 41 dev model cmd
  // Must run before F7 is appended: the subspan reaches to the end of the message, which at this
  // point is the last data byte.
  message.push_back(RolandChecksum(std::span(message).subspan(kAddressOffset)));
  message.push_back(kEndOfExclusive);
  return message;
}

std::array<std::uint8_t, 9> DisplayFrame(std::uint8_t deviceId) {
  // The checksum has no place here because it depends on the text; that is why kFrameBytes is 10
  // and this array has nine.
  return {kStartOfExclusive,  kRoland,        deviceId, kMt32, kDataSet, kDisplayAddress[0], kDisplayAddress[1],
          kDisplayAddress[2], kEndOfExclusive};
}

Bytes DisplayMessage(std::string_view text, std::uint8_t deviceId) {
  return RolandDataSet(deviceId, kMt32, kDisplayAddress, TextBytes(text));
}

// Members are initialised in the order the class declares them, and each is built from the one
// before: text_, bytes_, hex_. Changing that order there would read a member before it exists.
Message::Message(std::string_view text, DisplaySettings settings)
    : text_(LaidOut(text, settings)),
      bytes_(DisplayMessageOf(TextRow(settings.model), settings.deviceId, TextBytes(text_))),
      hex_(HexBytes(bytes_)) {}

std::string PaddedToDisplay(std::string_view text, std::size_t width) {
  std::string padded(text);
  // The test matters, since resize alone would cut a longer text.
  if (padded.size() < width) padded.resize(width, ' ');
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
