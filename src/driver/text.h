// Text rules shared by the main module: upper-casing changes only a..z.
#pragma once

#include <string>
#include <string_view>

namespace glowpad {

inline char ToUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = ToUpper(c);
  return upper;
}

}  // namespace glowpad
