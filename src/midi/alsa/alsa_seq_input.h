// SPDX-License-Identifier: MIT
// The monitor's ALSA sequencer input: a client named "Glowpad" with a port
// "display" that other programs connect to (aconnect, an emulator's MIDI port
// setting), and the sources it subscribes to itself. The sequencer stamps each
// event with its time of arrival; a System Exclusive message it splits comes
// in pieces, which the monitor joins. A source that goes away is told by the
// sequencer's announcements and is subscribed to again when a port with its
// names comes back.
#pragma once

#include <alsa/asoundlib.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "midi/midi_input.h"
#include "midi/port_table.h"

namespace glowpad::midi {

inline constexpr std::string_view kAlsaMonitorPort = "display";

// The sequencer's ports that give MIDI output and can be subscribed to,
// other clients' only, in its order; nullopt when there is no sequencer,
// with the reason in *why.
std::optional<std::vector<AlsaPort>> ListAlsaOutputPorts(PortError* why = nullptr);

// Opens the input port and subscribes it to each of `sources` (PORT
// arguments as -p takes them, matched among the readable ports). nullptr and
// the reason when there is no sequencer, a source names no port or one
// refuses the subscription.
std::unique_ptr<MidiInput> OpenAlsaInput(std::span<const std::string> sources, PortError* error);

// Whether the announcement `event` says that the subscription from `source`
// to `self` is gone: the source's client or port ended, or it was taken down.
bool AnnouncesSourceLoss(const snd_seq_event_t& event, snd_seq_addr_t source, snd_seq_addr_t self);

}  // namespace glowpad::midi
