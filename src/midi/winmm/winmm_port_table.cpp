// SPDX-License-Identifier: MIT
#include "midi/winmm/winmm_port_table.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

namespace glowpad::midi {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameLetters(char a, char b) { return Lower(a) == Lower(b); }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameLetters);
}

bool BeginsIgnoringCase(std::string_view text, std::string_view beginning) {
  return text.size() >= beginning.size() &&
         std::equal(beginning.begin(), beginning.end(), text.begin(), SameLetters);
}

std::optional<unsigned> Number(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  unsigned value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (status != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string NoMatch(std::string_view argument) {
  return "no port matches " + Quoted(argument) + "; glowpad --list-ports shows them";
}

}  // namespace

std::optional<unsigned> MatchWinmmPort(std::string_view argument, std::span<const std::string> names,
                                       std::string* error) {
  if (const std::optional<unsigned> number = Number(argument)) {
    if (*number < names.size()) return *number;
    *error = NoMatch(argument);
    return std::nullopt;
  }
  if (argument.empty()) {
    *error = NoMatch(argument);
    return std::nullopt;
  }
  // An exact name wins over the longer names it begins.
  for (unsigned i = 0; i < names.size(); ++i) {
    if (EqualsIgnoringCase(names[i], argument)) return i;
  }
  std::vector<unsigned> candidates;
  for (unsigned i = 0; i < names.size(); ++i) {
    if (BeginsIgnoringCase(names[i], argument)) candidates.push_back(i);
  }
  if (candidates.size() == 1) return candidates.front();
  if (candidates.empty()) {
    *error = NoMatch(argument);
  } else {
    std::string line = Quoted(argument) + " matches " + std::to_string(candidates.size()) + " ports: ";
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (i > 0) line += ", ";
      line += std::to_string(candidates[i]) + " " + Quoted(names[candidates[i]]);
    }
    *error = line;
  }
  return std::nullopt;
}

std::string FormatWinmmPortList(std::span<const std::string> names) {
  std::string list = " Port  Name\n";
  char line[512];
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::snprintf(line, sizeof line, "%5zu  %s\n", i, names[i].c_str());
    list += line;
  }
  return list;
}

}  // namespace glowpad::midi
