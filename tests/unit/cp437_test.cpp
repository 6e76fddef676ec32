// SPDX-License-Identifier: MIT
#include "base/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace glowpad {
namespace {

TEST(Cp437Table, HighHalfRoundTripsThroughKeyboardTable) {
  for (int code = 128; code <= 255; ++code) {
    char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    EXPECT_EQ(UnicodeToCp437Key(glyph), code) << "code " << code;
  }
}

TEST(Cp437Table, PrintableAsciiIsItself) {
  for (int code = 32; code <= 126; ++code) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(code)), static_cast<char32_t>(code));
    EXPECT_EQ(UnicodeToCp437Key(static_cast<char32_t>(code)), code);
  }
}

TEST(Cp437Table, KnownGlyphs) {
  struct Glyph {
    int code;
    char32_t unicode;
  };
  const Glyph glyphs[] = {
      {0, U' '},        {1, U'\u263A'},   {2, U'\u263B'},   {3, U'\u2665'},   {7, U'\u2022'},   {10, U'\u25D9'},
      {13, U'\u266A'},  {21, U'\u00A7'},  {27, U'\u2190'},  {31, U'\u25BC'},  {127, U'\u2302'}, {128, U'\u00C7'},
      {130, U'\u00E9'}, {158, U'\u20A7'}, {159, U'\u0192'}, {169, U'\u2310'}, {176, U'\u2591'}, {196, U'\u2500'},
      {219, U'\u2588'}, {225, U'\u00DF'}, {227, U'\u03C0'}, {230, U'\u00B5'}, {249, U'\u2219'}, {250, U'\u00B7'},
      {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  for (const Glyph& glyph : glyphs) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(glyph.code)), glyph.unicode) << "code " << glyph.code;
  }
}

// Code 0 has no glyph of its own and shows as the blank of code 32; every
// other code has its own character, and none is a control character that a
// terminal would act on instead of showing.
TEST(Cp437Table, EveryCodeShowsItsOwnPrintableCharacter) {
  std::set<char32_t> seen;
  for (int code = 1; code <= 255; ++code) {
    char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " repeats a glyph";
    EXPECT_GE(glyph, U' ') << "code " << code;
    EXPECT_FALSE(glyph >= 0x7F && glyph <= 0x9F) << "code " << code;
  }
  EXPECT_EQ(Cp437ToUnicode(0), Cp437ToUnicode(32));
}

// The whole code page as it looks on screen, one row of 16 codes per line.
TEST(Cp437Table, ShowsTheCodePage) {
  std::string allCodes;
  for (int code = 0; code <= 255; ++code) allCodes.push_back(static_cast<char>(code));
  const std::string expected =
      " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"
      "►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
      " !\"#$%&'()*+,-./"
      "0123456789:;<=>?"
      "@ABCDEFGHIJKLMNO"
      "PQRSTUVWXYZ[\\]^_"
      "`abcdefghijklmno"
      "pqrstuvwxyz{|}~⌂"
      "ÇüéâäàåçêëèïîìÄÅ"
      "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
      "áíóúñÑªº¿⌐¬½¼¡«»"
      "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
      "└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
      "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
      "αßΓπΣσµτΦΘΩδ∞φε∩"
      "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
  EXPECT_EQ(Cp437ToUtf8(allCodes), expected);
}

TEST(Cp437KeyTable, CharactersWithoutAKeyGiveNothing) {
  const char32_t missing[] = {
      U'\0',     U'\t',     U'\r',     U'\x1B',   U'\x7F',       U'\x80',
      U'\x9F',
      U'\u263A',  // picture of code 1
      U'\u2665',  // picture of code 3
      U'\u25BC',  // picture of code 31
      U'\u20AC', U'\u00E3', U'\u03B2', U'\uFFFD', U'\U0001F600', static_cast<char32_t>(0x110000),
  };
  for (char32_t c : missing) {
    EXPECT_EQ(UnicodeToCp437Key(c), std::nullopt) << "U+" << std::hex << static_cast<int>(c);
  }
}

TEST(Cp437KeyTable, HouseAndNoBreakSpace) {
  EXPECT_EQ(UnicodeToCp437Key(U'\u2302'), 127);
  EXPECT_EQ(UnicodeToCp437Key(U'\u00A0'), 255);
}

TEST(Cp437Utf8, EncodesEachLengthAtItsLimits) {
  struct Case {
    char32_t c;
    std::string utf8;
  };
  const Case cases[] = {
      {U'\0', std::string(1, '\0')},
      {U'A', "A"},
      {U'\x7F', "\x7F"},
      {U'\x80', "\xC2\x80"},
      {U'\u00E9', "\xC3\xA9"},
      {U'\u07FF', "\xDF\xBF"},
      {U'\u0800', "\xE0\xA0\x80"},
      {U'\u2588', "\xE2\x96\x88"},
      {U'\uFFFF', "\xEF\xBF\xBF"},
      {U'\U00010000', "\xF0\x90\x80\x80"},
      {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
      {static_cast<char32_t>(0xD800), "\xEF\xBF\xBD"},
      {static_cast<char32_t>(0xDFFF), "\xEF\xBF\xBD"},
      {static_cast<char32_t>(0x110000), "\xEF\xBF\xBD"},
  };
  for (const Case& test : cases) {
    std::string out = "x";
    AppendUtf8(out, test.c);
    EXPECT_EQ(out, "x" + test.utf8) << "U+" << std::hex << static_cast<int>(test.c);
  }
}

TEST(Cp437Utf8, ConvertsWholeStrings) {
  EXPECT_EQ(Cp437ToUtf8(""), "");
  EXPECT_EQ(Cp437ToUtf8("Caf\x82.SYX"), "Caf\xC3\xA9.SYX");
  EXPECT_EQ(Cp437ToUtf8("\xDB\x01\x7F\xFF"), "\xE2\x96\x88\xE2\x98\xBA\xE2\x8C\x82\xC2\xA0");
  EXPECT_EQ(Cp437ToUtf8(std::string("a\0b", 3)), "a b");
}

// Names from other programs on the screen: one code per character, "?" for
// what the set cannot show and for bytes that are no UTF-8.
TEST(Cp437Utf8, ReadsUtf8TextOneCodePerCharacter) {
  const struct {
    std::string utf8;
    std::string codes;
  } cases[] = {
      {"", ""},
      {"Munt MT-32", "Munt MT-32"},
      {"Synth\xC3\xA9 \xC3\x84", "Synth\x82 \x8E"},          // é Ä
      {"\xCE\xB1\xE2\x96\x88\xE2\x8C\x82", "\xE0\xDB\x7F"},  // α █ ⌂
      {"\xE2\x82\xAC\xF0\x9F\x8E\xB9 x", "?? x"},            // € and a 4-byte emoji: not in the set
      {"a\tb\x7F\x01", "a?b??"},                             // control characters
      {"\xC3", "?"},                                         // cut short
      {"\xC3(\x80", "?(?"},                                  // a lead without its tail, a stray tail
      {"\xC0\xAF\xED\xA0\x80", "?????"},                     // overlong, surrogate
      {"\xF4\x90\x80\x80", "????"},                          // past U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.codes) << c.utf8;
}

}  // namespace
}  // namespace glowpad
