// SPDX-License-Identifier: MIT
// MIDI output through JACK, the way its example clients work: a client named
// "glowpad" with one MIDI output port connected to the destination. Send
// stamps each message with the server's frame time and hands it to the
// process callback through a lock-free ring buffer, so the caller never
// waits for the server; the callback places each message at its own frame
// in the cycle (see frame_placer.h). The server's notifications tell at once
// when the connection is taken down (the receiving client ended) or the
// server itself shuts down, and when a port appears that may be the
// destination come back. After the server has shut down, an output that
// follows the destination's return opens a client again about once a second
// until a server runs, and then waits for the destination there (see
// jack_link.h).
//
// A server that stops answering (stopped with SIGSTOP, say) never holds the
// program: opening gives up after a while, a message that no period takes
// for a second marks the destination lost (until the server runs again, for
// an output that follows the destination's return), and closing waits a
// bounded time (none while the server is known not to answer).
//
// The server is never started: with none running, there is no JACK.
#pragma once

#include <jack/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "midi/midi_output.h"
#include "midi/port_table.h"

namespace glowpad::midi {

// The full names of the JACK MIDI ports that take input, in the server's
// order; nullopt when no JACK server runs (or libjack is missing, or the
// server does not answer), with the reason in *why.
std::optional<std::vector<std::string>> ListJackInputPorts(PortError* why = nullptr);

// Opens an output to the port `argument` ("jack:NAME") names. nullptr and the
// reason when no server runs, no port or several match, or the connection
// fails.
std::unique_ptr<MidiOutput> OpenJackOutput(std::string_view argument, const OutputSettings& settings, PortError* error);

}  // namespace glowpad::midi
