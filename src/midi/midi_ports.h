// SPDX-License-Identifier: MIT
// The entry points for the command line: open the output PORT names, list the
// ports. Nothing here runs (and no MIDI library is touched) until called.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "midi/midi_output.h"

namespace glowpad::midi {

// Opens an output to `port` (the syntax is in port_table.h): "jack:NAME" on
// the JACK server, anything else on the ALSA sequencer. nullptr and one line
// naming the port and the reason when it cannot be opened, e.g.
// `no ALSA sequencer on this machine`. A name that only a JACK port has gets
// the hint `did you mean -p jack:NAME?`; with neither a sequencer nor a JACK
// server, the line says what would give the machine a port.
std::unique_ptr<MidiOutput> OpenMidiOutput(std::string_view port, const OutputSettings& settings, std::string* error);

// --list-ports: writes the ports that take MIDI input to `out`, then, after a
// blank line and kReadablePortsTitle, those that send it (when there are
// any), and returns 0;
// with neither an ALSA sequencer nor a JACK server, writes one line to `err`
// and returns 1.
int ListMidiPorts(std::ostream& out, std::ostream& err);

// Row 24's text: "MIDI: <name>" while the port works, "MIDI: <name> is gone"
// while it is away.
std::string MidiStatusText(const MidiOutput& output);

}  // namespace glowpad::midi
