// SPDX-License-Identifier: MIT
// Names from outside (files, ports, clients) as the program prints them: a
// control character would drive the terminal, so each is shown escaped as ls
// shows it (\e, \a, \t, \x7f). Valid UTF-8 beyond them passes unchanged;
// a byte that is no part of valid UTF-8, and the C1 controls, are \xHH.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace glowpad::host {

namespace printable {

inline void AppendHex(std::string& out, unsigned char byte) {
  constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

// The length of the valid UTF-8 sequence at `at` of a character from U+00A0
// on, or 0.
inline std::size_t PrintableSequenceAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  if (length == 2 && lead == 0xC2 && byte(1) < 0xA0) return 0;   // C1 controls
  if (length == 3 && lead == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
  if (length == 3 && lead == 0xED && byte(1) >= 0xA0) return 0;  // surrogates
  if (length == 4 && lead == 0xF0 && byte(1) < 0x90) return 0;   // overlong
  if (length == 4 && lead == 0xF4 && byte(1) >= 0x90) return 0;  // past U+10FFFF
  return length;
}

}  // namespace printable

inline std::string PrintableName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    const auto byte = static_cast<unsigned char>(name[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += name[at++];
      continue;
    }
    if (byte >= 0x80) {
      if (const std::size_t length = printable::PrintableSequenceAt(name, at)) {
        out.append(name.substr(at, length));
        at += length;
        continue;
      }
      printable::AppendHex(out, byte);
      ++at;
      continue;
    }
    switch (byte) {
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\v': out += "\\v"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case 0x1B: out += "\\e"; break;
      default: printable::AppendHex(out, byte); break;
    }
    ++at;
  }
  return out;
}

// Lines of text that name things: each line's names escaped, its line ends kept.
inline std::string PrintableLines(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    out += PrintableName(text.substr(at, end - at));
    if (end < text.size()) out += '\n';
    at = end + 1;
  }
  return out;
}

}  // namespace glowpad::host
