// SPDX-License-Identifier: MIT
#include "sysex/dot_picture.h"

#include <algorithm>
#include <string_view>

namespace glowpad::sysex {

namespace {

// The error texts below spell out 16, 32 and 256, so a different side would need them changed too.
constexpr std::size_t kDots = kPictureSide * kPictureSide;
constexpr std::size_t kRawBytes = kPictureSide / 8 * kPictureSide;  // P4: two bytes a row
constexpr std::size_t kLargestNumber = 100000;                      // a size beyond is only reported

const char kDotCharacters[] = "a dot is # X * @ (on) or . - space (off)";

// Line and column of byte `index`: lines end at LF.
PictureError ErrorAt(std::span<const std::uint8_t> file, std::size_t index, std::string what) {
  PictureError error{1, 1, std::move(what)};
  for (std::size_t i = 0; i < index && i < file.size(); ++i) {
    if (file[i] == '\n') {
      ++error.line;
      error.column = 1;
    } else {
      ++error.column;
    }
  }
  return error;
}

PictureReading Failed(std::span<const std::uint8_t> file, std::size_t index, std::string what) {
  return {std::nullopt, ErrorAt(file, index, std::move(what))};
}

// The byte as the user can see it in a message: 'c', or its code.
std::string Shown(std::uint8_t byte) {
  // A space is left out of the quoted range and named in words; a tab comes out as "byte 09h".
  if (byte >= 0x21 && byte <= 0x7E) return "'" + std::string(1, static_cast<char>(byte)) + "'";
  if (byte == ' ') return "a space";
  return "byte " + HexByte(byte);
}

// Off and unknown are different answers: false is a dot that is off, nullopt a character the
// caller must report.
std::optional<bool> TextDot(std::uint8_t byte) {
  switch (byte) {
    case '#':
    case 'X':
    case '*':
    case '@': return true;
    case '.':
    case '-':
    case ' ': return false;
    default: return std::nullopt;
  }
}

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// 16 lines of 16 characters.
PictureReading ReadTextPicture(std::span<const std::uint8_t> file) {
  DotPicture picture{};
  std::size_t row = 0, column = 0;
  // Captures by reference, so the count is the value of column at the moment of the call.
  const auto shortLine = [&](std::size_t index) {
    return Failed(file, index, "the line ends after " + Count(column, "dot", "dots") + "; a picture line has 16");
  };
  for (std::size_t i = 0; i < file.size(); ++i) {
    // Tested before the byte is looked at, so even an empty line after the sixteenth line's end is
    // refused.
    if (row == kPictureSide) return Failed(file, i, "the picture has 16 lines; nothing may follow them");
    const std::uint8_t byte = file[i];
    // A CR counts as a line end only with an LF right after it; a lone CR goes on to TextDot and
    // is reported as no dot.
    const bool crLf = byte == '\r' && i + 1 < file.size() && file[i + 1] == '\n';
    if (byte == '\n' || crLf) {
      if (column < kPictureSide) return shortLine(i);
      ++row;
      column = 0;
      // Steps onto the LF, which the loop's own increment then passes.
      if (crLf) ++i;
      continue;
    }
    // Line ends were dealt with above, so this byte is a seventeenth character, and a trailing
    // space is one too.
    if (column == kPictureSide) return Failed(file, i, "the line has more than 16 dots");
    const std::optional<bool> dot = TextDot(byte);
    if (!dot) return Failed(file, i, Shown(byte) + " is not a dot; " + kDotCharacters);
    picture[row][column++] = *dot;
  }
  // After a final line end column is 0 and the row is already counted; anything else is a last
  // line still to be judged.
  if (column > 0) {
    if (column < kPictureSide) return shortLine(file.size());
    ++row;  // the last line without its line end
  }
  if (row < kPictureSide) {
    return Failed(file, file.size(), "the file ends after " + Count(row, "line", "lines") + "; a picture has 16");
  }
  return {picture, {}};
}

constexpr bool IsBlank(std::uint8_t byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r';
}

// Reads a netpbm header and raster, byte by byte.
class PbmReader {
 public:
  // Keeps only a view, so the file's bytes must outlive the reader.
  explicit PbmReader(std::span<const std::uint8_t> file) : file_(file) {}

  // Relies on the caller having seen the P at index 0. The fields are read in file order, with at_
  // moving forward past each one, so the steps cannot be swapped.
  PictureReading Read() {
    if (file_.size() < 2) return Fail(file_.size(), "the file ends after P; a PBM starts with P1 or P4");
    const std::uint8_t kind = file_[1];
    if (kind != '1' && kind != '4') {
      return Fail(0, "P" + std::string(1, static_cast<char>(kind >= 0x21 && kind <= 0x7E ? kind : '?')) +
                         " is not a PBM picture of dots (P1 or P4); pamthreshold | pamtopnm makes one");
    }
    at_ = 2;
    // Without this, "P116 16" would pass as P1 with a width of 16. A file that ends here is left
    // for ReadSize to report.
    if (at_ < file_.size() && !IsBlank(file_[at_]) && file_[at_] != '#') {
      return Fail(at_, Shown(file_[at_]) + " after P" + std::string(1, static_cast<char>(kind)) +
                           "; the header's fields are apart");
    }
    // The optional is the other way round from most: a value is a failure to hand on, nullopt
    // means the size is right and at_ stands after it.
    if (auto failed = ReadSize("width", "wide")) return *failed;
    if (auto failed = ReadSize("height", "high")) return *failed;
    return kind == '1' ? ReadPlainDots() : ReadRawDots();
  }

 private:
  PictureReading Fail(std::size_t index, std::string what) const { return Failed(file_, index, std::move(what)); }

  // A comment: from # to the line's end.
  void SkipComment() {
    while (at_ < file_.size() && file_[at_] != '\n' && file_[at_] != '\r') ++at_;
  }

  // Blanks and comments between header fields.
  void SkipBlanksAndComments() {
    while (at_ < file_.size()) {
      if (IsBlank(file_[at_])) {
        ++at_;
      } else if (file_[at_] == '#') {
        // Stops at the line end without taking it; the next turn skips that as a blank.
        SkipComment();
      } else {
        return;
      }
    }
  }

  std::optional<PictureReading> ReadSize(const char* field, const char* adjective) {
    SkipBlanksAndComments();
    const std::size_t start = at_;
    if (at_ == file_.size()) return Fail(at_, std::string("the file ends before the picture's ") + field);
    std::size_t value = 0;
    while (at_ < file_.size() && file_[at_] >= '0' && file_[at_] <= '9') {
      // Once the value reaches 100000 it stops growing, so it cannot exceed 999999 or overflow
      // however many digits follow. The digits are still passed, to leave at_ after the number.
      if (value < kLargestNumber) value = value * 10 + (file_[at_] - '0');
      ++at_;
    }
    // Reading file_[at_] is in range here: the end of the file was ruled out above and no digit
    // has moved at_ since.
    if (at_ == start) return Fail(at_, Shown(file_[at_]) + " where the picture's " + field + " should be");
    // Catches "16x16", reported as 'x' in the width.
    if (at_ < file_.size() && !IsBlank(file_[at_]) && file_[at_] != '#') {
      return Fail(at_, Shown(file_[at_]) + " in the picture's " + field);
    }
    if (value != kPictureSide) {
      const std::string shown = value >= kLargestNumber ? "too many" : std::to_string(value);
      // Points at the number's first digit, not at where reading stopped.
      return Fail(start, "the picture is " + shown + " dots " + adjective + "; it must be 16 x 16");
    }
    return std::nullopt;
  }

  // P1: '0' off, '1' on, blanks anywhere between.
  PictureReading ReadPlainDots() {
    DotPicture picture{};
    // Comments are skipped only up to the first dot; between the dots the loop passes blanks
    // alone, so a # there is refused.
    SkipBlanksAndComments();  // the comment a header may end with
    for (std::size_t dot = 0; dot < kDots; ++dot) {
      while (at_ < file_.size() && IsBlank(file_[at_])) ++at_;
      if (at_ == file_.size()) {
        return Fail(at_, "the file ends after " + Count(dot, "dot", "dots") + "; the picture has 256");
      }
      if (file_[at_] != '0' && file_[at_] != '1') {
        return Fail(at_, Shown(file_[at_]) + " is not a dot; a plain PBM's dots are 0 (off) and 1 (on)");
      }
      // Dots are counted across the whole picture, not by the file's lines: dot 17 is row 1,
      // column 1, wherever the line breaks fall.
      picture[dot / kPictureSide][dot % kPictureSide] = file_[at_++] == '1';
    }
    while (at_ < file_.size() && IsBlank(file_[at_])) ++at_;
    if (at_ < file_.size()) return Fail(at_, "more after the 256 dots; a file holds one picture");
    return {picture, {}};
  }

  // P4: one blank after the height, then two bytes a row, the leftmost dot
  // in the high bit, 1 on.
  PictureReading ReadRawDots() {
    // A comment may stand before the one blank that ends the header.
    while (at_ < file_.size() && file_[at_] == '#') SkipComment();
    if (at_ == file_.size()) return Fail(at_, "the file ends before the picture's dots");
    // ReadSize and SkipComment both leave at_ on a blank. Just one is skipped, because the next
    // byte is already dots and may happen to have a blank's value.
    ++at_;  // the blank
    const std::size_t left = file_.size() - at_;
    if (left < kRawBytes) {
      return Fail(file_.size(), "the file ends after " + Count(left, "byte", "bytes") + " of dots; the picture has 32");
    }
    // Unlike the plain form, nothing may trail, not even a line end, since any byte could be dots.
    if (left > kRawBytes) return Fail(at_ + kRawBytes, "more after the 32 bytes of dots; a file holds one picture");
    DotPicture picture{};
    for (std::size_t dot = 0; dot < kDots; ++dot) {
      const std::uint8_t byte = file_[at_ + dot / 8];
      // Dot 17 is in byte 2, shifted down by 6: the second bit from the left of row 1.
      picture[dot / kPictureSide][dot % kPictureSide] = (byte >> (7 - dot % 8)) & 1;
    }
    return {picture, {}};
  }

  std::span<const std::uint8_t> file_;
  std::size_t at_ = 0;
};

struct ImageSignature {
  std::string_view start;
  std::string_view format;
  std::string_view extension;
  std::string_view toPnm;  // the netpbm program that reads it
};

// Each string_view takes its length up to the first zero byte, so a signature containing 00h would
// need its length given.
constexpr std::array<ImageSignature, 4> kImageSignatures{{
    {"\x89PNG\r\n\x1A\n", "PNG", "png", "pngtopnm"},
    {"GIF87a", "GIF", "gif", "giftopnm"},
    {"GIF89a", "GIF", "gif", "giftopnm"},
    {"\xFF\xD8\xFF", "JPEG", "jpg", "jpegtopnm"},
}};

// The image format the file's first bytes say, of the formats people take
// pictures from; nullptr for any other file.
const ImageSignature* ImageOf(std::span<const std::uint8_t> file) {
  for (const ImageSignature& signature : kImageSignatures) {
    // The size test keeps std::equal from reading past a short file. The cast in the comparison is
    // needed where char is signed: 89h would otherwise be negative and never match.
    if (file.size() >= signature.start.size() &&
        std::equal(signature.start.begin(), signature.start.end(), file.begin(),
                   [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
      return &signature;
    }
  }
  return nullptr;
}

// How the dots lie in the bytes: each byte holds a row's dots of one group of
// columns, the leftmost in its highest used bit; the groups follow each other,
// a row at a time.
struct DotLayout {
  std::size_t dotsPerByte;
  std::uint8_t leftmostBit;
};
// SC-55: five dots a byte, bit 4 the leftmost, the last group one column.
constexpr DotLayout kScLayout{5, 0x10};
// XG: seven dots a byte, bit 6 the leftmost, the last group two columns.
constexpr DotLayout kXgLayout{7, 0x40};

// On the SC-55, row 2, column 7 is in group 1, so byte 16 + 2 = 18. The last dot falls in byte 63
// there and in byte 47 on the XG, which fills 64 and 48 bytes exactly.
std::size_t ByteOfDot(DotLayout layout, std::size_t row, std::size_t column) {
  return column / layout.dotsPerByte * kPictureSide + row;
}

// Column 7 on the SC-55 is the third of its group: 10h shifted by 2 is 04h. No layout uses bit 7,
// which must stay clear in System Exclusive data.
std::uint8_t BitOfDot(DotLayout layout, std::size_t column) {
  return static_cast<std::uint8_t>(layout.leftmostBit >> (column % layout.dotsPerByte));
}

// Only sets bits, so data must arrive zeroed and long enough for the layout; both callers pass a
// value-initialised array.
void LayOutDots(const DotPicture& picture, DotLayout layout, std::span<std::uint8_t> data) {
  for (std::size_t row = 0; row < kPictureSide; ++row) {
    for (std::size_t column = 0; column < kPictureSide; ++column) {
      if (picture[row][column]) data[ByteOfDot(layout, row, column)] |= BitOfDot(layout, column);
    }
  }
}

// The inverse of LayOutDots. Bits that stand for no column are ignored, so laying the result out
// again may not give back the same bytes.
DotPicture DotsIn(std::span<const std::uint8_t> data, DotLayout layout) {
  DotPicture picture{};
  for (std::size_t row = 0; row < kPictureSide; ++row) {
    for (std::size_t column = 0; column < kPictureSide; ++column) {
      picture[row][column] = (data[ByteOfDot(layout, row, column)] & BitOfDot(layout, column)) != 0;
    }
  }
  return picture;
}

}  // namespace

// Images are tried first, so they get advice on converting them instead of a complaint about their
// first byte. An empty file falls through to the text reader, which reports 0 lines.
PictureReading ReadDotPicture(std::span<const std::uint8_t> file) {
  if (const ImageSignature* image = ImageOf(file)) {
    const std::string name = "x." + std::string(image->extension);
    return Failed(file, 0,
                  "a " + std::string(image->format) +
                      " image, not a dot picture; make a 16 x 16 PBM of it: " + std::string(image->toPnm) + " " + name +
                      " | pamscale -width 16 -height 16 | ppmtopgm | pgmtopbm > x.pbm, or convert " + name +
                      " -resize '16x16!' x.pbm");
  }
  // P is no dot character, so this takes no valid text picture away from the reader below.
  if (!file.empty() && file[0] == 'P') return PbmReader(file).Read();
  return ReadTextPicture(file);
}

PictureData LaidOutDots(const DotPicture& picture) {
  PictureData data{};
  LayOutDots(picture, kScLayout, data);
  return data;
}

DotPicture DotsOf(std::span<const std::uint8_t, kPictureBytes> data) { return DotsIn(data, kScLayout); }

XgPictureData LaidOutXgDots(const DotPicture& picture) {
  XgPictureData data{};
  LayOutDots(picture, kXgLayout, data);
  return data;
}

DotPicture XgDotsOf(std::span<const std::uint8_t, kXgPictureBytes> data) { return DotsIn(data, kXgLayout); }

std::optional<Bytes> PictureMessageFor(Model model, const DotPicture& picture, std::uint8_t deviceId) {
  const DisplayRow* row = PictureRow(model);
  if (row == nullptr) return std::nullopt;
  // The layout is chosen by the row's width, not by the model: any other width gets the SC-55
  // layout, so a picture row of a new format needs its own branch.
  if (row->width == kXgPictureBytes) return DisplayMessageOf(*row, deviceId, LaidOutXgDots(picture));
  return DisplayMessageOf(*row, deviceId, LaidOutDots(picture));
}

// Gives the same bytes as PictureMessageFor with Model::kSc55, but without an optional to unwrap.
Bytes PictureMessage(const DotPicture& picture, std::uint8_t deviceId) {
  const PictureData data = LaidOutDots(picture);
  return RolandDataSet(deviceId, kSc55Display, kGsPictureAddress, data);
}

}  // namespace glowpad::sysex
