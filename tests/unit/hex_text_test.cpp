// SPDX-License-Identifier: MIT
// SysEx written as hexadecimal text: which files are, the bytes they spell,
// and where a wrong one goes wrong.
#include "sysex/hex_text.h"

#include <gtest/gtest.h>

#include <string>

namespace glowpad::sysex {
namespace {

Bytes FileOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The five bytes 48 to 4F are HELLO in ASCII. The checksum covers them and the address 20 00 00:
// the sum is 194h, its low seven bits are 14h, and 80h - 14h = 6Ch.
const Bytes kHello{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x6C, 0xF7};

TEST(HexText, ForumsAndDumpToolsWriteTheSameBytes) {
  // Without 0x a byte needs two digits, but 0x0 is complete with one. In the last case a # right
  // behind such a digit has to end the byte as a blank would.
  const std::pair<const char*, std::string> cases[] = {
      {"-x output", "F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7\n"},
      {"no line end", "F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7"},
      {"lower case", "f0 41 10 16 12 20 00 00 48 45 4c 4c 4f 6c f7\n"},
      {"commas", "F0,41,10,16,12,20,00,00,48,45,4C,4C,4F,6C,F7"},
      {"commas and blanks", "F0, 41, 10, 16, 12, 20, 00, 00, 48, 45, 4C, 4C, 4F, 6C, F7\n"},
      {"0x prefixes", "0xF0 0x41 0x10 0x16 0x12 0x20 0x00 0x00 0x48 0x45 0x4C 0x4C 0x4F 0x6C 0xF7"},
      {"0x with one digit", "0xF0,0x41,0x10,0x16,0x12,0x20,0x0,0x0,0x48,0x45,0x4C,0x4C,0x4F,0x6C,0xF7"},
      {"digits together", "F0411016122000004845\n4C4C4F6CF7\n"},
      {"comments", "# HELLO on an MT-32\nF0 41 10 16 12 20 00 00 # header\n48 45 4C 4C 4F # text\n6C F7 #\n"},
      {"CR LF and tabs", "F0\t41 10 16 12 20 00 00\r\n48 45 4C 4C 4F 6C F7\r\n"},
      {"16 bytes a line", "F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C\nF7\n"},
      {"a comment right after 0x and a digit", "F0 41 10 16 12 20 0x0# x\n0x0 48 45 4C 4C 4F 6C F7"},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    // Both functions get the same text: one that reads well but is not recognised as hex text
    // would be a fault too.
    EXPECT_TRUE(LooksLikeHexText(FileOf(text)));
    const HexTextReading reading = ReadHexText(FileOf(text));
    ASSERT_TRUE(reading.bytes) << reading.error.Line();
    EXPECT_EQ(*reading.bytes, kHello);
  }
}

TEST(HexText, HexBytesReadBackAsTheirBytes) {
  Bytes every;
  // The counter is an int because an eight-bit one would wrap after 255 and never end the loop.
  for (int byte = 0; byte < 256; ++byte) every.push_back(static_cast<std::uint8_t>(byte));
  const HexTextReading reading = ReadHexText(FileOf(HexBytes(every) + "\n"));
  ASSERT_TRUE(reading.bytes) << reading.error.Line();
  EXPECT_EQ(*reading.bytes, every);
}

// Fed in pieces of every size, the bytes and the faults are the same.
TEST(HexText, PiecesOfAnySizeGiveTheSame) {
  const std::string text = "# x\n0xF0, 41 10 16 12 20 00 00 48454C4C4F 0x6C F7\n";
  // With size 1 each 0x, each pair of digits and the comment are split, so the decoder has to
  // carry its state from one Feed to the next. The bytes of all pieces gather in one vector.
  for (std::size_t size = 1; size <= text.size(); ++size) {
    HexTextDecoder decoder;
    Bytes bytes;
    for (std::size_t at = 0; at < text.size(); at += size) {
      ASSERT_TRUE(decoder.Feed(FileOf(text.substr(at, size)), bytes)) << size;
    }
    // Only Finish tells the decoder that nothing more follows, so a byte begun and not completed
    // can be reported then.
    ASSERT_TRUE(decoder.Finish(bytes)) << size;
    EXPECT_EQ(bytes, kHello) << size;
  }
  const std::string wrong = "F0 41\n10 1G\n";
  for (std::size_t size = 1; size <= wrong.size(); ++size) {
    HexTextDecoder decoder;
    Bytes bytes;
    bool fed = true;
    for (std::size_t at = 0; at < wrong.size() && fed; at += size)
      fed = decoder.Feed(FileOf(wrong.substr(at, size)), bytes);
    // Feeding stops at the first failure, and && keeps Finish from being called after it.
    EXPECT_FALSE(fed && decoder.Finish(bytes)) << size;
    ASSERT_TRUE(decoder.error()) << size;
    // Line and column count from the start of the text, not of the piece, whatever the size.
    EXPECT_EQ(decoder.error()->Line(), "line 2, column 5: 'G' is not a hexadecimal digit") << size;
  }
}

TEST(HexText, AStrayCharacterNamesItsLineAndColumn) {
  // A lone digit is reported at its own column, with the byte to write instead. After a bare 0x
  // the column is where the digit should be: 6 in "F0 0x", one past the end. In "F0 0xF7F" the
  // prefix takes two digits, so only the last F is wrong.
  const std::pair<std::string, std::string> cases[] = {
      {"F0 41 1O 16", "line 1, column 8: 'O' is not a hexadecimal digit"},
      {"F0 41\n  10 16 ; x", "line 2, column 9: ';' is not a hexadecimal digit"},
      {"F0 4 10", "line 1, column 4: a byte has two digits; write 04"},
      {"F0 41 1", "line 1, column 7: a byte has two digits; write 01"},
      {"F0411", "line 1, column 5: a byte has two digits; write 01"},
      {"F0 0x F7", "line 1, column 6: 0x without a digit after it"},
      {"F0 0x", "line 1, column 6: 0x without a digit after it"},
      {"F0 0xF7F", "line 1, column 8: a byte has two digits; write 0F"},
      {"F0 \xC2\xA0 F7", "line 1, column 4: byte C2h is not a hexadecimal digit"},
      {"F0 41 10\n16 12 20 00 00 zz", "line 2, column 16: 'z' is not a hexadecimal digit"},
  };
  for (const auto& [text, error] : cases) {
    const HexTextReading reading = ReadHexText(FileOf(text));
    EXPECT_FALSE(reading.bytes) << text;
    EXPECT_EQ(reading.error.Line(), error) << text;
  }
}

// A raw .syx file starts with its F0 byte, a MIDI file with "MThd": neither
// is hex text; a text of something else is not either.
TEST(HexText, RecognisedByContent) {
  // The first thing after blanks and comments decides, so a text of comments alone is not hex
  // text. A zero byte inside a comment rules the file out even though F0 follows.
  const std::pair<Bytes, bool> cases[] = {
      {kHello, false},
      {FileOf("MThd\0\0\0\x06"), false},
      {FileOf("F0 41"), true},
      {FileOf("  \n\tf0"), true},
      {FileOf("0xF0"), true},
      {FileOf("# a title\n# for the MT-32\nF0 41"), true},
      {FileOf("# only a comment\n"), false},
      {FileOf(""), false},
      {FileOf("Hello"), false},
      {FileOf("P1\n16 16\n"), false},
      {Bytes{' ', 0xF0, 0x41}, false},
      {Bytes{'#', 0x00, '\n', 'F', '0'}, false},
  };
  for (const auto& [start, hex] : cases) {
    EXPECT_EQ(LooksLikeHexText(start), hex) << std::string(start.begin(), start.end());
  }
}

}  // namespace
}  // namespace glowpad::sysex
