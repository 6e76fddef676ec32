// SPDX-License-Identifier: MIT
#include "base/cp437.h"

#include <array>
#include <cstddef>
#include <utility>

namespace glowpad {

namespace {

// The glyphs of codes 0..31 and 127..255; 32..126 are ASCII.
// clang-format off
constexpr std::array<char32_t, 32> kLowGlyphs = {
    U'\u0020', U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};
// clang-format on

constexpr char32_t kHouse = U'\u2302';  // code 127

// clang-format off
constexpr std::array<char32_t, 128> kHighGlyphs = {
    // 128..143
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 144..159
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // 160..175
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // 176..191
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // 192..207
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // 208..223
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 224..239
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // 240..255
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};
// clang-format on

constexpr char32_t kReplacementCharacter = U'\uFFFD';

// Shared by DecodeUtf8 and AppendUtf8, so both take the same set of characters: U+D7FF and U+E000
// pass, the surrogates between them and U+110000 do not.
bool IsEncodable(char32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

}  // namespace

// Takes the length and the first bits from the lead byte, then adds six bits for each byte that
// follows: E2 82 AC gives 2, then 0x82, then 0x20AC. On any failure the length is 1, so a caller
// steps one byte on and tries again there. `text[0]` is read unchecked, hence the rule that the
// text is not empty.
DecodedUtf8 DecodeUtf8(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t lowest = 0;
  // C0 and C1 pass here, but two bytes that begin with them reach at most 0x7F and fall to the
  // `lowest` check below.
  if (lead >= 0xC0 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF7) {
    length = 4, value = lead & 0x07, lowest = 0x10000;
  } else {
    // 80..BF, which can only continue a character, and F8..FF end here.
    return {std::nullopt, 1};
  }
  // Checked before the loop, which reads up to text[length - 1].
  if (text.size() < length) return {std::nullopt, 1};
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80) return {std::nullopt, 1};
    value = (value << 6) | (byte & 0x3F);
  }
  // `lowest` refuses a form longer than the value needs: C0 80 comes to 0, below 0x80. Four bytes
  // can hold more than Unicode has, so F4 90 80 80, which is 0x110000, is left to IsEncodable.
  if (value < lowest || !IsEncodable(value)) return {std::nullopt, 1};
  return {value, length};
}

// The four cases cover all 256 codes, so neither table is read past its end: code 130 is
// kHighGlyphs[2], U+00E9.
char32_t Cp437ToUnicode(std::uint8_t code) {
  if (code < kLowGlyphs.size()) return kLowGlyphs[code];
  if (code < 127) return code;
  if (code == 127) return kHouse;
  return kHighGlyphs[code - 128];
}

// kLowGlyphs is not searched: U+2665 gives nullopt, not code 3.
std::optional<std::uint8_t> UnicodeToCp437Key(char32_t c) {
  if (c >= 32 && c <= 126) return static_cast<std::uint8_t>(c);
  if (c == kHouse) return 127;
  // Keyboard input is rare and the table small: a linear search is enough.
  for (std::size_t i = 0; i < kHighGlyphs.size(); ++i) {
    // The index is at most 127, so the sum fits a byte: U+00E9 at index 2 gives 130.
    if (kHighGlyphs[i] == c) return static_cast<std::uint8_t>(128 + i);
  }
  return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t c) {
  // After this `c` is at most 0x10FFFF, so four bytes are enough for the last branch.
  if (!IsEncodable(c)) c = kReplacementCharacter;
  auto put = [&out](char32_t byte) { out.push_back(static_cast<char>(byte)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+2588 becomes E2 96 88: its top four bits, then six, then six.
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

std::string Utf8ToCp437(std::string_view text) {
  std::string codes;
  while (!text.empty()) {
    const DecodedUtf8 decoded = DecodeUtf8(text);
    text.remove_prefix(decoded.length);
    std::optional<std::uint8_t> code;
    if (decoded.character) code = UnicodeToCp437Key(*decoded.character);
    codes.push_back(code ? static_cast<char>(*code) : '?');
  }
  return codes;
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  // A lower bound: a glyph takes one to three bytes, so the string may still grow.
  out.reserve(bytes.size());
  for (char byte : bytes) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
  return out;
}

namespace {

// Code page 437 letters and their upper-case forms.
// clang-format off
constexpr std::pair<unsigned char, unsigned char> kCasePairs[] = {
    {0x82, 0x90}, {0x81, 0x9A}, {0x84, 0x8E}, {0x86, 0x8F},
    {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
};
// clang-format on

}  // namespace

char ToUpper(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  for (const auto& [lower, upper] : kCasePairs) {
    // Where `char` is signed, 0x82 is -126 and would not equal 130 without the cast.
    if (static_cast<unsigned char>(c) == lower) return static_cast<char>(upper);
  }
  return c;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = ToUpper(c);
  return upper;
}

}  // namespace glowpad
