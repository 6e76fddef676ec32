// SPDX-License-Identifier: MIT
#include "midi/midi_input.h"

#include "midi/port_backends.h"
#include "midi/port_table.h"

namespace glowpad::midi {

std::unique_ptr<MidiInput> OpenMidiInput(std::string_view source, std::string* error) {
  if (!source.empty() && !NamesJackPort(source)) {
    *error = "--from " + std::string(source) + ": this build listens to JACK ports (jack:NAME) and songs (.mid) only";
    return nullptr;
  }
  if (!kJackBackend.openInput) {
    *error = "no MIDI input to listen on: this build has no JACK";
    return nullptr;
  }
  PortError why;
  if (auto input = kJackBackend.openInput(source, &why)) return input;
  *error = source.empty() ? "no MIDI input to listen on: " + why.text : "--from " + std::string(source) + ": " + why.text;
  return nullptr;
}

}  // namespace glowpad::midi
