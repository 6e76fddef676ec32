// SPDX-License-Identifier: MIT
// Any bytes as the picture file of --picture. Aborts when an error names no
// place in the file, when a picture read does not come back the same
// through its 64 bytes, through the text form, a plain and a raw PBM, or
// when its message is not one valid dot picture of 74 bytes.
//
// Data: the file's bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "fuzz_checks.h"
#include "sysex/dot_picture.h"
#include "sysex/sysex_stream.h"

namespace {

using namespace glowpad::sysex;

void Require(bool condition, const char* what) { glowpad::fuzz::Require(condition, "fuzz_dot_picture", what); }

// The error's line and column lie in the file, or just past its end.
void CheckPlace(std::span<const std::uint8_t> file, const PictureError& error) {
  Require(error.line >= 1 && error.column >= 1 && !error.what.empty(), "an error without a place or a reason");
  std::size_t line = 1, lineStart = 0;
  for (std::size_t i = 0; i < file.size() && line < error.line; ++i) {
    if (file[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  Require(line == error.line, "an error on a line the file does not have");
  std::size_t lineLength = 0;
  while (lineStart + lineLength < file.size() && file[lineStart + lineLength] != '\n') ++lineLength;
  Require(error.column <= lineLength + 1, "an error past the end of its line");
}

Bytes AsText(const DotPicture& picture) {
  Bytes text;
  for (const auto& row : picture) {
    for (bool dot : row) text.push_back(dot ? '#' : '.');
    text.push_back('\n');
  }
  return text;
}

Bytes AsPlainPbm(const DotPicture& picture) {
  const std::string header = "P1\n16 16\n";
  Bytes pbm(header.begin(), header.end());
  for (const auto& row : picture) {
    for (bool dot : row) pbm.push_back(dot ? '1' : '0');
    pbm.push_back('\n');
  }
  return pbm;
}

Bytes AsRawPbm(const DotPicture& picture) {
  const std::string header = "P4\n16 16\n";
  Bytes pbm(header.begin(), header.end());
  for (const auto& row : picture) {
    for (std::size_t half = 0; half < 2; ++half) {
      std::uint8_t byte = 0;
      for (std::size_t bit = 0; bit < 8; ++bit) byte = static_cast<std::uint8_t>(byte << 1 | row[half * 8 + bit]);
      pbm.push_back(byte);
    }
  }
  return pbm;
}

void CheckPicture(const DotPicture& picture) {
  const PictureData data = LaidOutDots(picture);
  for (std::size_t i = 0; i < data.size(); ++i) {
    Require((data[i] & (i < 48 ? 0xE0 : 0xEF)) == 0, "a bit outside the layout is set");
  }
  Require(DotsOf(data) == picture, "the bytes give another picture");
  for (const Bytes& form : {AsText(picture), AsPlainPbm(picture), AsRawPbm(picture)}) {
    const PictureReading again = ReadDotPicture(form);
    Require(again.picture && *again.picture == picture, "another form gives another picture");
  }

  const Bytes message = PictureMessage(picture, 0x11);
  const std::vector<StreamItem> items = ParseSysexStream(message);
  Require(message.size() == 74 && items.size() == 1, "the message is not 74 bytes of one message");
  const auto* parsed = std::get_if<ParsedMessage>(&items[0]);
  Require(parsed != nullptr && parsed->Valid() && parsed->Display() == DisplayKind::kSc55Picture &&
              parsed->dataSize == kPictureBytes && parsed->deviceId == 0x11,
          "the message is no valid dot picture");

  // XG: seven dots a byte; bit 7 is never set, nor bits 4..0 of the last group.
  const XgPictureData xg = LaidOutXgDots(picture);
  for (std::size_t i = 0; i < xg.size(); ++i) {
    Require((xg[i] & (i < 32 ? 0x80 : 0x9F)) == 0, "a bit outside the XG layout is set");
  }
  Require(XgDotsOf(xg) == picture, "the XG bytes give another picture");
  const std::optional<Bytes> xgMessage = PictureMessageFor(Model::kXg, picture, 0x13);
  Require(xgMessage && xgMessage->size() == 56, "the XG message is not 56 bytes");
  const std::vector<StreamItem> xgItems = ParseSysexStream(*xgMessage);
  const auto* xgParsed = xgItems.size() == 1 ? std::get_if<ParsedMessage>(&xgItems[0]) : nullptr;
  Require(xgParsed != nullptr && xgParsed->Valid() && xgParsed->Display() == DisplayKind::kXgPicture &&
              xgParsed->dataSize == kXgPictureBytes && xgParsed->deviceId == 0x13,
          "the XG message is no valid display bitmap");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const PictureReading reading = ReadDotPicture(file);
  if (reading.picture) {
    CheckPicture(*reading.picture);
  } else {
    CheckPlace(file, reading.error);
  }
  return 0;
}
