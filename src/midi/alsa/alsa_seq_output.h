// SPDX-License-Identifier: MIT
// MIDI output through the ALSA sequencer, the way aplaymidi and aconnect use
// it: a client named "Glowpad" with one output port, connected to the
// destination; each message goes out at once (no queue), a System Exclusive
// message as one event, so the program's pacing is what the port sees. The
// client also hears the sequencer's announcements, so a destination that goes
// away (its client ends, a USB interface is unplugged) is noticed at once,
// with nothing being sent, and one that comes back under the same names is
// connected to again.
#pragma once

#include <alsa/asoundlib.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "midi/midi_output.h"
#include "midi/port_table.h"

namespace glowpad::midi {

// The sequencer's ports that take MIDI input, in its order; nullopt when
// there is no sequencer or it cannot be opened, with the reason in *why.
std::optional<std::vector<AlsaPort>> ListAlsaInputPorts(PortError* why = nullptr);

// Opens an output to the port `argument` names. nullptr and the reason when
// there is no sequencer or no such port, or it refuses the connection.
std::unique_ptr<MidiOutput> OpenAlsaOutput(std::string_view argument, const OutputSettings& settings, PortError* error);

// Why snd_seq_open failed, from the error it returned.
PortError AlsaOpenProblem(int status);

// Whether the announcement `event` says that the connection from `self` to
// `destination` is gone: the destination's client or port ended, or the
// connection was taken down.
bool AnnouncesLoss(const snd_seq_event_t& event, snd_seq_addr_t self, snd_seq_addr_t destination);

// Whether the announcement `event` may tell of a port come back: a port
// started, or a client or port changed (names are set after a client starts).
bool MayAnnounceReturn(const snd_seq_event_t& event);

}  // namespace glowpad::midi
