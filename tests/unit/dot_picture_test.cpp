// SPDX-License-Identifier: MIT
// The SC-55's dot picture: the files it is read from, the layout of its 64
// bytes, and its message.
#include "sysex/dot_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glowpad::sysex {
namespace {

// The bytes are taken over the string's whole length, so a zero byte inside it is kept. The PNG
// and GIF cases below need that.
Bytes FileOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The last line gets its line end too, so a picture of 16 rows is 16 x 17 = 272 characters and row
// r starts at 17 * r. The tests rely on this when they cut off or change a row.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Sixteen lines of dots off, with `on` placed as (row, column).
std::string TextPicture(const std::vector<std::pair<int, int>>& on) {
  // Rows and columns count from 0 and are not checked: a value outside 0 to 15 would write outside
  // the strings. A dot listed twice is on, as if listed once.
  std::vector<std::string> rows(16, std::string(16, '.'));
  for (auto [row, column] : on) rows[row][column] = '#';
  return Lines(rows);
}

// A file that cannot be read fails the test here, with the reader's own words, and gives zeros so
// that the caller never dereferences an empty picture. Those zeros equal the data of a blank
// picture, so it is the EXPECT that catches the failure, not the caller's comparison.
PictureData DataOf(const std::string& file) {
  const PictureReading reading = ReadDotPicture(FileOf(file));
  EXPECT_TRUE(reading.picture) << reading.error.what;
  return reading.picture ? LaidOutDots(*reading.picture) : PictureData{};
}

// The 64 bytes written out: four groups of sixteen rows.
struct LayoutCase {
  const char* name;
  std::string file;
  PictureData data;
};

// The rule behind the tables: the dot at (row, column) is in byte column / 5 * 16 + row, as bit
// 10h >> column % 5. So (7, 7) is in byte 16 + 7 = 23, as 10h >> 2 = 04h. Column 15 is alone in
// the fourth group, which is why the top row gives 1Fh three times and then 10h.
TEST(DotPicture, FiveDotsAByteColumnsInGroupsOfFive) {
  // clang-format off
  const LayoutCase cases[] = {
      {"one dot in each corner", TextPicture({{0, 0}, {0, 15}, {15, 0}, {15, 15}}),
       {0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10,  //
        0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,     //
        0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,     //
        0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10}},
      {"the diagonal from the top left",
       TextPicture({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10},
                    {11, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 15}}),
       {0x10, 0x08, 0x04, 0x02, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
        0, 0, 0, 0, 0, 0x10, 0x08, 0x04, 0x02, 0x01, 0, 0, 0, 0, 0, 0,  //
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x08, 0x04, 0x02, 0x01, 0,  //
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10}},
      // Not the same when rows and columns are swapped.
      {"the top row", Lines({std::string(16, '#')}) + TextPicture({}).substr(17),
       {0x1F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
        0x1F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
        0x1F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
        0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"nothing on", TextPicture({}), {}},
  };
  // clang-format on
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DataOf(c.file), c.data);
    // The two directions are checked apart, each against the written-out bytes. A plain round trip
    // would pass if both functions shared the same mistake.
    const PictureReading reading = ReadDotPicture(FileOf(c.file));
    // ASSERT leaves the whole test, not just this case, because the next line dereferences the
    // picture.
    ASSERT_TRUE(reading.picture);
    EXPECT_EQ(DotsOf(c.data), *reading.picture) << "read back from the bytes";
  }
}

TEST(DotPicture, MessageIsADataSetToTheDotPictureAddress) {
  const PictureReading corners = ReadDotPicture(FileOf(TextPicture({{0, 0}, {0, 15}, {15, 0}, {15, 15}})));
  ASSERT_TRUE(corners.picture);
  // The last three bytes, 10 01 00, are the address. The checksum covers them and the data, and
  // none of the bytes before them.
  Bytes expected{0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x01, 0x00};
  const Bytes data{0x10, 0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0,   0, 0,
                   0,    0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0, 0, 0, 0,   0, 0,
                   0,    0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0, 0, 0, 0x10};
  expected.insert(expected.end(), data.begin(), data.end());
  // The checksum brings the low seven bits of the sum to zero. The address adds up to 11h and the
  // four corner bytes to 40h, together 51h, and 80h - 51h = 2Fh.
  expected.insert(expected.end(), {0x2F, 0xF7});
  EXPECT_EQ(PictureMessage(*corners.picture), expected);
  // The third byte is what the second argument sets; left out, it is 10h. The 2Fh near the end
  // must stay as it is.
  expected[2] = 0x00;  // outside the checksum
  EXPECT_EQ(PictureMessage(*corners.picture, 0x00), expected);

  // Nothing on: the sum is the address's, 11h.
  const PictureReading empty = ReadDotPicture(FileOf(TextPicture({})));
  ASSERT_TRUE(empty.picture);
  const Bytes message = PictureMessage(*empty.picture);
  // The size is 8 bytes in front, 64 of data, the checksum and F7, so the checksum is at index 72.
  // The size has to be right before that index is read.
  ASSERT_EQ(message.size(), 74u);
  // 80h - 11h = 6Fh.
  EXPECT_EQ(message[72], 0x6F);
}

// XG: seven dots a byte, bit 6 the leftmost; the third group holds columns
// 14 and 15. The bytes are written out by hand.
TEST(DotPicture, XgSevenDotsAByteColumnsInGroupsOfSeven) {
  // Here the dot at (row, column) is in byte column / 7 * 16 + row, as bit 40h >> column % 7.
  // Sixteen columns need three groups, so the data is 48 bytes. Column 15 is the second of its
  // group: 15 % 7 = 1 gives 20h, in byte 32 + row.
  struct XgCase {
    const char* name;
    std::string file;
    XgPictureData data;
  };
  // The last picture has a dot on each side of both group edges. Column 6 is the lowest bit, 01h,
  // of the first group and column 7 the highest, 40h, of the second; columns 13 and 14 do the same
  // one group on. Each dot has its own row, so a dot in the wrong group can be told from one in
  // the wrong bit.
  const XgCase cases[] = {
      {"one dot in each corner",
       TextPicture({{0, 0}, {0, 15}, {15, 0}, {15, 15}}),
       {0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40,  //
        0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,     //
        0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20}},
      {"the top row",
       Lines({std::string(16, '#')}) + TextPicture({}).substr(17),
       {0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
        0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
        0x60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"the columns either side of each group's edge",
       TextPicture({{1, 6}, {2, 7}, {3, 13}, {4, 14}}),
       {0, 0x01, 0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
        0, 0,    0x40, 0x01, 0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
        0, 0,    0,    0,    0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const XgCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PictureReading reading = ReadDotPicture(FileOf(c.file));
    ASSERT_TRUE(reading.picture);
    EXPECT_EQ(LaidOutXgDots(*reading.picture), c.data);
    // The reverse function is given the written-out bytes, not the output of LaidOutXgDots, so a
    // fault in one cannot hide a fault in the other.
    EXPECT_EQ(XgDotsOf(c.data), *reading.picture) << "read back from the bytes";
  }
}

TEST(DotPicture, EachModelHasItsOwnPictureMessage) {
  const PictureReading corners = ReadDotPicture(FileOf(TextPicture({{0, 0}, {0, 15}, {15, 0}, {15, 15}})));
  ASSERT_TRUE(corners.picture);
  // Seven bytes lead, the 48 of data follow and F7 ends the message: 56 in all. There is no
  // checksum, unlike in the SC-55's message.
  Bytes xg{0xF0, 0x43, 0x10, 0x4C, 0x07, 0x00, 0x00};
  const Bytes data{0x40, 0, 0, 0, 0, 0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0,
                   0,    0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 0, 0x20};
  xg.insert(xg.end(), data.begin(), data.end());
  xg.push_back(0xF7);
  EXPECT_EQ(PictureMessageFor(Model::kXg, *corners.picture), xg);
  // The device number is the low half of this byte and the high half stays 1, so 3 makes 13h. The
  // caller passes the whole byte, not the bare number.
  xg[2] = 0x13;  // device number 3
  EXPECT_EQ(PictureMessageFor(Model::kXg, *corners.picture, 0x13), xg);
  // For the SC-55 the result has to be exactly that of PictureMessage. 11h is not the default, so
  // the line also shows that the argument is passed on.
  EXPECT_EQ(PictureMessageFor(Model::kSc55, *corners.picture, 0x11), PictureMessage(*corners.picture, 0x11));
  // A model without a picture message gives no value, rather than a message of no bytes, so
  // callers have to test the result before they use it.
  EXPECT_FALSE(PictureMessageFor(Model::kMt32, *corners.picture));
}

// A triangle that is the same in no mirror: the text forms, a plain and a
// raw PBM give the same dots.
const std::vector<std::string> kTriangle = {
    "#...............", "##..............", "#.#.............", "#..#............",
    "#...#...........", "#....#..........", "#.....#.........", "#......#........",
    "#.......#.......", "#........#......", "#.........#.....", "#..........#....",
    "#...........#...", "#............#..", "#.............#.", "################"};

std::string PlainPbm() {
  // The comment stands between the magic and the size, where the reader has to step over it.
  std::string pbm = "P1\n# the triangle\n16 16\n";
  for (const std::string& row : kTriangle) {
    for (char c : row) pbm += std::string(c == '#' ? "1" : "0") + (&c == &row.back() ? "\n" : " ");
  }
  return pbm;
}

// Two bytes a row, with the leftmost dot in bit 7. Row 2 has dots in columns 0 and 2: 80h + 20h =
// A0h, then 00h. Row 8 has them in columns 0 and 8, the top bit of each byte, so it is 80h twice.
const Bytes kRawPbmDots = {0x80, 0x00, 0xC0, 0x00, 0xA0, 0x00, 0x90, 0x00, 0x88, 0x00, 0x84,
                           0x00, 0x82, 0x00, 0x81, 0x00, 0x80, 0x80, 0x80, 0x40, 0x80, 0x20,
                           0x80, 0x10, 0x80, 0x08, 0x80, 0x04, 0x80, 0x02, 0xFF, 0xFF};

// A header has to end in exactly one blank character, because the raw dots begin right after it
// and a second blank would be taken for dots.
Bytes RawPbm(const std::string& header = "P4\n16 16\n") {
  Bytes pbm = FileOf(header);
  pbm.insert(pbm.end(), kRawPbmDots.begin(), kRawPbmDots.end());
  return pbm;
}

TEST(DotPicture, TextAndPbmFormsGiveTheSameBytes) {
  const PictureReading text = ReadDotPicture(FileOf(Lines(kTriangle)));
  ASSERT_TRUE(text.picture) << text.error.what;
  const DotPicture& triangle = *text.picture;
  // All forms below are compared with this one reading, so a mistake common to them would go
  // unseen without these four dots. The corner [0][15] is off while [15][0] is on, so swapped rows
  // and columns would show.
  EXPECT_TRUE(triangle[1][1]);
  EXPECT_FALSE(triangle[1][2]);
  EXPECT_FALSE(triangle[0][15]);
  EXPECT_TRUE(triangle[15][15]);

  std::string otherSigns = Lines(kTriangle);
  for (std::size_t i = 0; i < otherSigns.size(); ++i) {
    // The sign depends on the place in the whole text, line ends counted. Rows start 17 apart and
    // 17 % 4 = 1, so the first column runs through X, *, @ and # from row to row.
    if (otherSigns[i] == '#') otherSigns[i] = "X*@#"[i % 4];
    // None of the four signs for on is a '.', so a dot changed above is not changed again. Row 1
    // ends at index 32, and 32 % 3 = 2 makes its last dot a space: blanks at the end of a line
    // have to count as dots.
    if (otherSigns[i] == '.') otherSigns[i] = "-. "[i % 3];
  }
  std::string crLf;
  for (const std::string& row : kTriangle) crLf += row + "\r\n";
  std::string noLastLineEnd = Lines(kTriangle);
  // Only the very last line end goes; the 16th line still has all its dots.
  noLastLineEnd.pop_back();
  const struct {
    const char* name;
    Bytes file;
  } forms[] = {
      {"# X * @ on, . - space off", FileOf(otherSigns)},
      {"CR LF line ends", FileOf(crLf)},
      {"no line end after the last line", FileOf(noLastLineEnd)},
      {"plain PBM (P1) with a comment", FileOf(PlainPbm())},
      {"plain PBM without blanks between dots", FileOf("P1 16 16 " +
                                                       [] {
                                                         // All 256 digits run together. The blank in front of
                                                         // them is needed, or the height 16 would run on into
                                                         // the dots.
                                                         std::string dots;
                                                         for (const std::string& row : kTriangle) {
                                                           for (char c : row) dots += c == '#' ? '1' : '0';
                                                         }
                                                         return dots;
                                                       }())},
      {"raw PBM (P4)", RawPbm()},
      {"raw PBM with comments in its header", RawPbm("P4 # made by hand\n16 # wide\n16\t")},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    const PictureReading reading = ReadDotPicture(form.file);
    ASSERT_TRUE(reading.picture) << "line " << reading.error.line << ", column " << reading.error.column << ": "
                                 << reading.error.what;
    EXPECT_EQ(*reading.picture, triangle);
    EXPECT_EQ(PictureMessage(*reading.picture), PictureMessage(triangle));
  }
}

// The whole error is compared, both place and words. Lines and columns count from 1, and when the
// file ends too soon the column is one past its last byte: "P4 16" has five bytes and gives column
// 6.
struct ErrorCase {
  const char* name;
  Bytes file;
  PictureError error;
};

// Every copy gets a line end, the last one too. Sixteen copies of kRow are a complete picture with
// nothing on, which several cases damage in one place.
std::string Repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line + "\n";
  return text;
}

const std::string kRow = std::string(16, '.');
// The common end of the messages about a wrong character. In front of it goes the character in
// quotes, as for 'o', or the byte's value, as for a tab, a CR or the first byte of a UTF-8
// character.
const char kNotADot[] = " is not a dot; a dot is # X * @ (on) or . - space (off)";

TEST(DotPicture, WrongFilesNameTheLineAndColumn) {
  std::string badCharacter = Repeated(kRow, 16);
  badCharacter[3 * 17 + 6] = 'o';
  std::string tab = Repeated(kRow, 16);
  tab[5] = '\t';
  Bytes shortRaw = RawPbm();
  shortRaw.pop_back();
  Bytes longRaw = RawPbm();
  longRaw.push_back(0x00);
  const ErrorCase cases[] = {
      {"an empty file", {}, {1, 1, "the file ends after 0 lines; a picture has 16"}},
      {"15 lines", FileOf(Repeated(kRow, 15)), {16, 1, "the file ends after 15 lines; a picture has 16"}},
      {"a 17th line", FileOf(Repeated(kRow, 17)), {17, 1, "the picture has 16 lines; nothing may follow them"}},
      {"an empty line after the 16th",
       FileOf(Repeated(kRow, 16) + "\n"),
       {17, 1, "the picture has 16 lines; nothing may follow them"}},
      {"a short line",
       FileOf(Repeated(kRow, 2) + "###\n" + Repeated(kRow, 13)),
       {3, 4, "the line ends after 3 dots; a picture line has 16"}},
      {"a short last line without its line end",
       FileOf(Repeated(kRow, 15) + "........"),
       {16, 9, "the line ends after 8 dots; a picture line has 16"}},
      {"a long line",
       FileOf(kRow + "\n" + kRow + "#\n" + Repeated(kRow, 14)),
       {2, 17, "the line has more than 16 dots"}},
      {"another character", FileOf(badCharacter), {4, 7, std::string("'o'") + kNotADot}},
      {"a tab", FileOf(tab), {1, 6, std::string("byte 09h") + kNotADot}},
      {"a lone CR", FileOf("\r" + Repeated(kRow, 16)), {1, 1, std::string("byte 0Dh") + kNotADot}},
      {"a UTF-8 block", FileOf("\xE2\x96\x88" + Repeated(kRow, 16)), {1, 1, std::string("byte E2h") + kNotADot}},
      {"a grey map",
       FileOf("P2\n16 16\n1\n"),
       {1, 1, "P2 is not a PBM picture of dots (P1 or P4); pamthreshold | pamtopnm makes one"}},
      {"a raw grey map",
       FileOf("P5\n16 16\n1\n"),
       {1, 1, "P5 is not a PBM picture of dots (P1 or P4); pamthreshold | pamtopnm makes one"}},
      {"a colour map",
       FileOf("P6\n16 16\n255\n"),
       {1, 1, "P6 is not a PBM picture of dots (P1 or P4); pamthreshold | pamtopnm makes one"}},
      {"a PAM",
       FileOf("P7\nWIDTH 16\n"),
       {1, 1, "P7 is not a PBM picture of dots (P1 or P4); pamthreshold | pamtopnm makes one"}},
      {"P alone", FileOf("P"), {1, 2, "the file ends after P; a PBM starts with P1 or P4"}},
      {"no blank after the magic", FileOf("P116 16\n"), {1, 3, "'1' after P1; the header's fields are apart"}},
      {"8 dots wide", FileOf("P1\n8 16\n"), {2, 1, "the picture is 8 dots wide; it must be 16 x 16"}},
      {"32 dots high, after a comment",
       FileOf("P1\n# big\n16 32\n"),
       {3, 4, "the picture is 32 dots high; it must be 16 x 16"}},
      {"a width far too large",
       FileOf("P4 123456789012 16\n"),
       {1, 4, "the picture is too many dots wide; it must be 16 x 16"}},
      {"no width", FileOf("P1\nwide"), {2, 1, "'w' where the picture's width should be"}},
      {"a letter in the width", FileOf("P1\n16x16"), {2, 3, "'x' in the picture's width"}},
      {"the header cut", FileOf("P4 16"), {1, 6, "the file ends before the picture's height"}},
      {"a raw picture without its dots", FileOf("P4 16 16"), {1, 9, "the file ends before the picture's dots"}},
      {"255 plain dots",
       FileOf("P1\n16 16\n" + std::string(255, '0')),
       {3, 256, "the file ends after 255 dots; the picture has 256"}},
      {"a plain dot that is no 0 or 1",
       FileOf("P1\n16 16\n0 1 2"),
       {3, 5, "'2' is not a dot; a plain PBM's dots are 0 (off) and 1 (on)"}},
      {"257 plain dots",
       FileOf("P1\n16 16\n" + std::string(256, '1') + "\n1\n"),
       {4, 1, "more after the 256 dots; a file holds one picture"}},
      {"a PNG",
       FileOf(std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16)),
       {1, 1,
        "a PNG image, not a dot picture; make a 16 x 16 PBM of it: pngtopnm x.png | pamscale -width 16 "
        "-height 16 | ppmtopgm | pgmtopbm > x.pbm, or convert x.png -resize '16x16!' x.pbm"}},
      {"a GIF",
       FileOf(std::string("GIF89a\x10\0\x10\0", 10)),
       {1, 1,
        "a GIF image, not a dot picture; make a 16 x 16 PBM of it: giftopnm x.gif | pamscale -width 16 "
        "-height 16 | ppmtopgm | pgmtopbm > x.pbm, or convert x.gif -resize '16x16!' x.pbm"}},
      {"a JPEG",
       FileOf("\xFF\xD8\xFF\xE0"),
       {1, 1,
        "a JPEG image, not a dot picture; make a 16 x 16 PBM of it: jpegtopnm x.jpg | pamscale -width 16 "
        "-height 16 | ppmtopgm | pgmtopbm > x.pbm, or convert x.jpg -resize '16x16!' x.pbm"}},
      {"31 raw bytes", shortRaw, {3, 32, "the file ends after 31 bytes of dots; the picture has 32"}},
      {"33 raw bytes", longRaw, {3, 33, "more after the 32 bytes of dots; a file holds one picture"}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PictureReading reading = ReadDotPicture(c.file);
    // EXPECT, not ASSERT, so that one wrong message does not keep the rest of the table from being
    // checked.
    EXPECT_FALSE(reading.picture);
    EXPECT_EQ(reading.error, c.error) << "line " << reading.error.line << ", column " << reading.error.column << ": "
                                      << reading.error.what;
  }
}

}  // namespace
}  // namespace glowpad::sysex
