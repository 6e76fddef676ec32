// SPDX-License-Identifier: MIT
// Text rules shared by the main module: upper-casing changes the letters a..z
// and the letters of code page 437 that have an upper-case form in it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace glowpad {

// Code page 437 letters and their upper-case forms: é ü ä å ç æ ö ñ.
inline constexpr std::array<std::pair<unsigned char, unsigned char>, 8> kCp437CasePairs{{
    {0x82, 0x90},
    {0x81, 0x9A},
    {0x84, 0x8E},
    {0x86, 0x8F},
    {0x87, 0x80},
    {0x91, 0x92},
    {0x94, 0x99},
    {0xA4, 0xA5},
}};

inline char ToUpper(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  for (const auto& [lower, upper] : kCp437CasePairs) {
    if (static_cast<unsigned char>(c) == lower) return static_cast<char>(upper);
  }
  return c;
}

inline std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = ToUpper(c);
  return upper;
}

}  // namespace glowpad
