// SPDX-License-Identifier: MIT
// The monitor's JACK input: a client "glowpad-monitor" with a MIDI input port
// "display" that other clients connect to, and optionally a source port
// connected to it. The process callback copies each event, stamped with its
// frame, into a ring buffer of fixed size (no allocation, no lock) and posts
// a semaphore; what finds no room is counted, not kept.
//
// With --thru to a JACK port, the client has a second port, "thru",
// connected to it, and the process callback forwards each event in the
// cycle it arrives in, paced (see thru_pacer.h): no extra period, no lock,
// no allocation. A destination that goes is connected again when it comes
// back; what comes meanwhile waits, as far as the pacer's ring has room.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "midi/midi_input.h"
#include "midi/port_table.h"

namespace glowpad::midi {

inline constexpr std::string_view kJackMonitorClient = "glowpad-monitor";
inline constexpr std::string_view kJackMonitorPort = "display";

struct JackApi;

// The server's MIDI output ports (full names, in its order): what the input
// can connect; nullopt when there is no server, with the reason in *why.
std::optional<std::vector<std::string>> ListJackOutputPorts(PortError* why = nullptr);

// `source`: "jack:NAME" for a MIDI output port to connect, or empty; `thru`:
// where to forward, or nullptr.
std::unique_ptr<MidiInput> OpenJackInput(std::string_view source, const InputThru* thru, PortError* error);
// The same on the library's functions `api`.
std::unique_ptr<MidiInput> OpenJackInputOn(const JackApi& api, std::string_view source, const InputThru* thru,
                                           PortError* error);

}  // namespace glowpad::midi
