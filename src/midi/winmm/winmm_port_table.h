// SPDX-License-Identifier: MIT
// The WinMM MIDI output devices a user can send to, and the PORT argument
// that picks one: its number as listed, or its name or a unique beginning of
// it, without regard to case. Pure: the names come from the system.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace glowpad::midi {

// The device among `names` (device 0 first) that `argument` names. nullopt,
// and the reason as one line in *error, when none or several do.
std::optional<unsigned> MatchWinmmPort(std::string_view argument, std::span<const std::string> names,
                                       std::string* error);

// The listing of --list-ports: a header, then each device's number and name.
std::string FormatWinmmPortList(std::span<const std::string> names);

}  // namespace glowpad::midi
