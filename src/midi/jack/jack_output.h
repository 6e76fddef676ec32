// SPDX-License-Identifier: MIT
// MIDI output through JACK, the way its example clients work: a client named
// "glowpad" with one MIDI output port connected to the destination. Send
// hands each message to the process callback through a lock-free ring
// buffer, so the caller never waits for the server. The server's
// notifications tell at once when the connection is taken down (the
// receiving client ended) or the server itself shuts down.
//
// The server is never started: with none running, there is no JACK.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "midi/midi_output.h"

namespace glowpad::midi {

// The full names of the JACK MIDI ports that take input, in the server's
// order; nullopt when no JACK server runs (or libjack is missing).
std::optional<std::vector<std::string>> ListJackInputPorts();

// Opens an output to the port `argument` ("jack:NAME") names. nullptr and a
// one-line reason when no server runs, no port or several match, or the
// connection fails.
std::unique_ptr<MidiOutput> OpenJackOutput(std::string_view argument, std::string* error);

}  // namespace glowpad::midi
