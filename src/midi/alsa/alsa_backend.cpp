// SPDX-License-Identifier: MIT
// The ALSA sequencer's entry in the table of MIDI systems: the output and the
// monitor's input.
#include "midi/alsa/alsa_seq_input.h"
#include "midi/alsa/alsa_seq_output.h"
#include "midi/port_backends.h"

namespace glowpad::midi {

const AlsaBackend kAlsaBackend{&ListAlsaInputPorts, &OpenAlsaOutput, &ListAlsaOutputPorts, &OpenAlsaInput};

}  // namespace glowpad::midi
