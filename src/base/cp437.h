// SPDX-License-Identifier: MIT
// Code page 437, the character set of the PC text console: the glyph each of
// the 256 codes shows, the way back for keyboard input, and UTF-8 output for
// the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glowpad {

// The Unicode character a code shows on screen. Code 0 shows as a blank.
char32_t Cp437ToUnicode(std::uint8_t code);

// The code a typed character enters: printable ASCII, the characters of codes
// 128..255 and U+2302 (127). The pictures of the control codes 1..31 and
// characters code page 437 lacks give nullopt.
std::optional<std::uint8_t> UnicodeToCp437Key(char32_t c);

struct DecodedUtf8 {
  std::optional<char32_t> character;  // nullopt: no UTF-8 here
  std::size_t length;                 // bytes taken (1 for a byte that starts nothing)
};

// The UTF-8 character at the start of `text` (not empty). Overlong forms,
// surrogates and values past U+10FFFF are no characters.
DecodedUtf8 DecodeUtf8(std::string_view text);

// Appends `c` as UTF-8. Surrogates and values past U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t c);

// Every byte of `bytes` as the UTF-8 of the glyph it shows.
std::string Cp437ToUtf8(std::string_view bytes);

// UTF-8 text (a name from another program) as code page 437 codes for the
// screen, one per character: those the set has keep their glyph; control
// characters, characters the set lacks and bytes that are no UTF-8 each
// become "?".
std::string Utf8ToCp437(std::string_view text);

// The upper-case form of a code: a..z and the code page's letters that have
// one in it (é ü ä å ç æ ö ñ); every other code is its own.
char ToUpper(char c);
std::string UpperCase(std::string_view text);

}  // namespace glowpad
