// SPDX-License-Identifier: MIT
#include "midi/midi_ports.h"

#include <optional>
#include <ostream>
#include <vector>

#include "midi/port_table.h"

#if GLOWPAD_HAVE_ALSA_SEQ
#include "midi/alsa/alsa_seq_output.h"
#endif
#if GLOWPAD_HAVE_JACK
#include "midi/jack/jack_output.h"
#endif
#if GLOWPAD_HAVE_WINMM
#include "midi/winmm/winmm_output.h"
#include "midi/winmm/winmm_port_table.h"
#endif

namespace glowpad::midi {

std::unique_ptr<MidiOutput> OpenMidiOutput(std::string_view port, std::string* error) {
#if GLOWPAD_HAVE_WINMM
  return OpenWinmmOutput(port, error);
#endif
  if (NamesJackPort(port)) {
#if GLOWPAD_HAVE_JACK
    return OpenJackOutput(port, error);
#else
    *error = "this glowpad was built without JACK";
    return nullptr;
#endif
  }
#if GLOWPAD_HAVE_ALSA_SEQ
  return OpenAlsaOutput(port, error);
#else
  *error = "this glowpad was built without the ALSA sequencer";
  return nullptr;
#endif
}

int ListMidiPorts(std::ostream& out, std::ostream& err) {
#if GLOWPAD_HAVE_WINMM
  const std::vector<std::string> devices = ListWinmmOutputs();
  if (devices.empty()) {
    err << "glowpad: no MIDI output device on this machine\n";
    return 1;
  }
  out << FormatWinmmPortList(devices);
  return 0;
#endif
  std::optional<std::vector<AlsaPort>> alsaPorts;
  std::optional<std::vector<std::string>> jackPorts;
#if GLOWPAD_HAVE_ALSA_SEQ
  alsaPorts = ListAlsaInputPorts();
#endif
#if GLOWPAD_HAVE_JACK
  jackPorts = ListJackInputPorts();
#endif
  if (!alsaPorts && !jackPorts) {
    err << "glowpad: no MIDI ports: no ALSA sequencer on this machine and no JACK server running\n";
    return 1;
  }
  out << FormatPortList(alsaPorts.value_or(std::vector<AlsaPort>{}),
                        jackPorts.value_or(std::vector<std::string>{}));
  return 0;
}

std::string MidiStatusText(const MidiOutput& output) {
  return "MIDI: " + output.Name() + (output.Lost() ? " is gone" : "");
}

}  // namespace glowpad::midi
