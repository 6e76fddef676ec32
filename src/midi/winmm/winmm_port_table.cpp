// SPDX-License-Identifier: MIT
#include "midi/winmm/winmm_port_table.h"

#include <cstdio>
#include <vector>

#include "midi/port_text.h"
#include "system/printable_name.h"

namespace glowpad::midi {

// Port numbers are positions in `names`, so the number shown in the listing is the one the matcher
// accepts. Matching tries the argument as a whole number, then as an exact name, then as a
// beginning, and stops at the first step that decides. `error` is written only when nullopt is
// returned, so it must point to a string on those paths.
std::optional<unsigned> MatchWinmmPort(std::string_view argument, std::span<const std::string> names,
                                       std::string* error) {
  if (const std::optional<unsigned> number = WholeNumber<unsigned>(argument)) {
    if (*number < names.size()) return *number;
    *error = NoMatch(argument);
    return std::nullopt;
  }
  // An empty argument begins every name, so further down it would pick the device whenever there
  // is just one.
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
    std::vector<std::string> listed;
    for (unsigned i : candidates) listed.push_back(std::to_string(i) + " " + Quoted(names[i]));
    *error = Ambiguous(argument, listed);
  }
  return std::nullopt;
}

std::string FormatWinmmPortList(std::span<const std::string> names) {
  std::string list = " Port  Name\n";
  char line[512];
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::snprintf(line, sizeof line, "%5zu  %s\n", i, host::PrintableName(names[i]).c_str());
    list += line;
  }
  return list;
}

}  // namespace glowpad::midi
