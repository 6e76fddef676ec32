// SPDX-License-Identifier: MIT
#include "midi/port_text.h"

namespace glowpad::midi {

namespace {

// Works on ASCII only, whatever the locale: bytes of a UTF-8 letter such as "É" pass unchanged, so
// they match only themselves.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameLetters(char a, char b) { return Lower(a) == Lower(b); }

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from `b` as `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameLetters);
}

bool BeginsIgnoringCase(std::string_view text, std::string_view beginning) {
  return text.size() >= beginning.size() && std::equal(beginning.begin(), beginning.end(), text.begin(), SameLetters);
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(), SameLetters) != text.end();
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string NoMatch(std::string_view argument) {
  // Explained in midi_ports.cpp cuts this line at its last ';' to put a JACK hint there, so the
  // pointer to the list must stay behind the final semicolon.
  return "no port matches " + Quoted(argument) + "; glowpad --list-ports shows them";
}

std::string Ambiguous(std::string_view argument, std::span<const std::string> candidates) {
  std::string line = Quoted(argument) + " matches " + std::to_string(candidates.size()) + " ports: ";
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i > 0) line += ", ";
    line += candidates[i];
  }
  return line;
}

}  // namespace glowpad::midi
