// SPDX-License-Identifier: MIT
// JACK's entry in the table of MIDI systems: the output and the monitor's input.
#include "midi/jack/jack_input.h"
#include "midi/jack/jack_output.h"
#include "midi/port_backends.h"

namespace glowpad::midi {

const JackBackend kJackBackend{&ListJackInputPorts, &OpenJackOutput, &OpenJackInput};

}  // namespace glowpad::midi
