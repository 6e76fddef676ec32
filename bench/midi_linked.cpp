// SPDX-License-Identifier: MIT
// Linked into the benchmark builds of the program beside main.cpp: refers to
// the MIDI module's entry points so that the linker keeps the module, as it
// does once the command line uses it. Nothing here runs.
#include "midi/midi_ports.h"

namespace glowpad::midi {

[[gnu::used]] auto* const kLinkedOpen = &OpenMidiOutput;
[[gnu::used]] auto* const kLinkedList = &ListMidiPorts;

}  // namespace glowpad::midi
