// SPDX-License-Identifier: MIT
#include "cli/port_opening.h"

#include <string>

#include "cli/host_process.h"
#include "midi/midi_ports.h"
#include "system/printable_name.h"

namespace glowpad::cli {

// Asks the MIDI layer for an output and turns a failure into one printable line, so a caller that
// gets nullptr only has to end its run, not report again.
std::unique_ptr<midi::MidiOutput> OpenPortOrSayWhy(std::string_view port, const midi::OutputSettings& settings,
                                                   std::FILE* errors) {
  std::string error;
  std::unique_ptr<midi::MidiOutput> output = midi::OpenMidiOutput(port, settings, &error);
  if (!output) WriteText(errors, "glowpad: " + host::PrintableName(error) + "\n");
  return output;
}

}  // namespace glowpad::cli
