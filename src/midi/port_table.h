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

// Why no output could be opened to a PORT argument.
enum class PortProblem {
  kNoSystem,  // no ALSA sequencer on this machine, or no JACK server running
  kNoMatch,   // no port matches the argument
  kSeveral,   // more than one port does
  kRefused,   // the port is there but cannot be used; the text says why
};

struct PortError {
  PortProblem problem = PortProblem::kRefused;
  std::string text;  // one line, without "glowpad: "
};

// What would give the machine a port, for when there is none at all.
inline constexpr std::string_view kNoPortsAnywhere =
    "no ALSA sequencer on this machine and no JACK server running; connect the MIDI device, "
    "load snd-virmidi (sudo modprobe snd-virmidi) or start a JACK server";

// The title of --list-ports' second table, the ports --monitor --from takes.
inline constexpr std::string_view kReadablePortsTitle = "Ports that send MIDI, for --monitor --from:";

// True when `argument` names a JACK port (it begins with "jack:").
bool NamesJackPort(std::string_view argument);

// The port among `ports` that `argument` names. nullopt, and the reason as one
// line in *error (and kNoMatch or kSeveral in *problem), when none or several
// do.
std::optional<AlsaPort> MatchAlsaPort(std::string_view argument, std::span<const AlsaPort> ports, std::string* error,
                                      PortProblem* problem = nullptr);

// The full name ("client:port") of the JACK port among `ports` (full names,
// in the server's order) that `argument` ("jack:NAME") names. nullopt, and the
// reason as one line in *error (and kNoMatch or kSeveral in *problem), when
// none or several do.
std::optional<std::string> MatchJackPort(std::string_view argument, std::span<const std::string> ports,
                                         std::string* error, PortProblem* problem = nullptr);

// The port among `ports` that is `gone` come back: the same client name and
// port name, whatever numbers the sequencer gave it this time.
std::optional<AlsaPort> FindReturnedPort(const AlsaPort& gone, std::span<const AlsaPort> ports);

// The hint for an ALSA PORT argument that names none of the sequencer's
// ports but one of the JACK server's: "did you mean -p jack:NAME?", or "".
std::string JackPortHint(std::string_view argument, std::span<const std::string> jackPorts);

// What -p takes for a port: "14:0", "jack:midi-monitor:input".
std::string PortArgument(const AlsaPort& port);
std::string PortArgument(std::string_view jackPort);

// The listing of --list-ports: a header, one line per sequencer port, then
// one per JACK port. The first column is what -p takes for the port, then
// the client's and the port's names; each column as wide as its longest
// entry, nothing cut.
std::string FormatPortList(std::span<const AlsaPort> alsaPorts, std::span<const std::string> jackPorts);

}  // namespace glowpad::midi
