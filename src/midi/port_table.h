// SPDX-License-Identifier: MIT
// The ports a user can send to, and the PORT argument that picks one. Pure:
// the tables come from the ALSA sequencer and the JACK server, the choice and
// its error texts are made here.
//
// PORT is what aplaymidi -p and aconnect take: `client:port` by numbers
// (128:0), or a client name (a quoted one too), optionally with `:port`. A name
// matches case-insensitively, and a unique beginning of a name is enough; an
// exact name wins over longer names it begins. Without a port number the
// client's lowest-numbered MIDI input port is meant. `jack:NAME` picks a JACK
// MIDI input port by its full name, its client's name, or a unique part of it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace glowpad::midi {

// An ALSA sequencer port that takes MIDI input.
struct AlsaPort {
  int client = 0;
  std::string clientName;
  int port = 0;
  std::string portName;
  bool operator==(const AlsaPort&) const = default;
};

inline constexpr std::string_view kJackPrefix = "jack:";

// True when `argument` names a JACK port (it begins with "jack:").
bool NamesJackPort(std::string_view argument);

// The port among `ports` that `argument` names. nullopt, and the reason as one
// line in *error, when none or several do.
std::optional<AlsaPort> MatchAlsaPort(std::string_view argument, std::span<const AlsaPort> ports,
                                      std::string* error);

// The full name ("client:port") of the JACK port among `ports` (full names,
// in the server's order) that `argument` ("jack:NAME") names. nullopt, and the
// reason as one line in *error, when none or several do.
std::optional<std::string> MatchJackPort(std::string_view argument,
                                         std::span<const std::string> ports, std::string* error);

// The listing of --list-ports, in the columns of aplaymidi -l: a header, one
// line per sequencer port, then one per JACK port with "jack" for the address.
std::string FormatPortList(std::span<const AlsaPort> alsaPorts,
                           std::span<const std::string> jackPorts);

}  // namespace glowpad::midi
