// SPDX-License-Identifier: MIT
#include "midi/midi_ports.h"

#include <optional>
#include <ostream>
#include <vector>

#include "midi/port_table.h"
#include "system/printable_name.h"

#if GLOWPAD_HAVE_ALSA_SEQ
#include "midi/alsa/alsa_seq_input.h"
#include "midi/alsa/alsa_seq_output.h"
#endif
#if GLOWPAD_HAVE_JACK
#include "midi/jack/jack_input.h"
#include "midi/jack/jack_output.h"
#endif
#if GLOWPAD_HAVE_WINMM
#include "midi/winmm/winmm_output.h"
#include "midi/winmm/winmm_port_table.h"
#endif

namespace glowpad::midi {

namespace {

// The ports of each system; nullopt when it is not there, with the reason.
std::optional<std::vector<AlsaPort>> AlsaPorts(PortError* why) {
#if GLOWPAD_HAVE_ALSA_SEQ
  return ListAlsaInputPorts(why);
#else
  *why = {PortProblem::kNoSystem, "this glowpad was built without the ALSA sequencer"};
  return std::nullopt;
#endif
}

std::optional<std::vector<std::string>> JackPorts(PortError* why) {
#if GLOWPAD_HAVE_JACK
  return ListJackInputPorts(why);
#else
  *why = {PortProblem::kNoSystem, "this glowpad was built without JACK"};
  return std::nullopt;
#endif
}

// The ports that send MIDI, which --monitor --from takes; empty where the
// system is not there.
std::vector<AlsaPort> ReadableAlsaPorts() {
#if GLOWPAD_HAVE_ALSA_SEQ
  return ListAlsaOutputPorts().value_or(std::vector<AlsaPort>{});
#else
  return {};
#endif
}

std::vector<std::string> ReadableJackPorts() {
#if GLOWPAD_HAVE_JACK
  return ListJackOutputPorts().value_or(std::vector<std::string>{});
#else
  return {};
#endif
}

std::unique_ptr<MidiOutput> OpenOn(std::string_view port, const OutputSettings& settings, PortError* error) {
#if GLOWPAD_HAVE_WINMM
  // Each message goes to the driver at once: the program's pacing is what
  // the device sees.
  (void)settings;
  std::unique_ptr<MidiOutput> output = OpenWinmmOutput(port, &error->text);
  if (!output) error->problem = PortProblem::kRefused;
  return output;
#endif
  if (NamesJackPort(port)) {
#if GLOWPAD_HAVE_JACK
    return OpenJackOutput(port, settings, error);
#else
    (void)settings;
    *error = {PortProblem::kNoSystem, "this glowpad was built without JACK"};
    return nullptr;
#endif
  }
#if GLOWPAD_HAVE_ALSA_SEQ
  return OpenAlsaOutput(port, settings, error);
#else
  (void)settings;
  *error = {PortProblem::kNoSystem, "this glowpad was built without the ALSA sequencer"};
  return nullptr;
#endif
}

// The line for a port that could not be opened: the hint towards a JACK
// port of that name, or what would make a port where there is none.
std::string Explained(std::string_view port, const PortError& error) {
  if (error.problem != PortProblem::kNoSystem && error.problem != PortProblem::kNoMatch) return error.text;
  PortError other;
  if (NamesJackPort(port)) {
    if (error.problem == PortProblem::kNoSystem && !AlsaPorts(&other) && other.problem == PortProblem::kNoSystem)
      return std::string(kNoPortsAnywhere);
    return error.text;
  }
  const std::optional<std::vector<std::string>> jackPorts = JackPorts(&other);
  if (!jackPorts) {
    if (error.problem == PortProblem::kNoSystem && other.problem == PortProblem::kNoSystem)
      return std::string(kNoPortsAnywhere);
    return error.text;
  }
  const std::string hint = JackPortHint(port, *jackPorts);
  if (hint.empty()) return error.text;
  // "no port matches "x"; glowpad --list-ports shows them": the hint replaces the pointer to the list.
  const std::string text = error.text.substr(0, error.text.rfind(';'));
  return text + "; " + hint;
}

}  // namespace

std::unique_ptr<MidiOutput> OpenMidiOutput(std::string_view port, const OutputSettings& settings,
                                           std::string* error) {
  PortError problem;
  std::unique_ptr<MidiOutput> output = OpenOn(port, settings, &problem);
  if (!output) *error = Explained(port, problem);
  return output;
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
  PortError alsaProblem;
  PortError jackProblem;
  const std::optional<std::vector<AlsaPort>> alsaPorts = AlsaPorts(&alsaProblem);
  const std::optional<std::vector<std::string>> jackPorts = JackPorts(&jackProblem);
  if (!alsaPorts && !jackPorts && alsaProblem.problem == PortProblem::kNoSystem &&
      jackProblem.problem == PortProblem::kNoSystem) {
    err << "glowpad: no MIDI ports: " << kNoPortsAnywhere << "\n";
    return 1;
  }
  // A system that is there but cannot be used says why, and the other's
  // ports are listed.
  for (const PortError* problem : {&alsaProblem, &jackProblem}) {
    if (!problem->text.empty() && problem->problem != PortProblem::kNoSystem)
      err << "glowpad: " << problem->text << "\n";
  }
  if (!alsaPorts && !jackPorts) return 1;
  out << FormatPortList(alsaPorts.value_or(std::vector<AlsaPort>{}),
                        jackPorts.value_or(std::vector<std::string>{}));
  // The ports to listen to follow, apart, under a title of their own.
  const std::vector<AlsaPort> readableAlsa = alsaPorts ? ReadableAlsaPorts() : std::vector<AlsaPort>{};
  const std::vector<std::string> readableJack = jackPorts ? ReadableJackPorts() : std::vector<std::string>{};
  if (!readableAlsa.empty() || !readableJack.empty())
    out << "\n" << kReadablePortsTitle << "\n" << FormatPortList(readableAlsa, readableJack);
  return 0;
}

std::string MidiStatusText(const MidiOutput& output) {
  return "MIDI: " + host::PrintableName(output.Name()) + (output.Lost() ? " is gone" : "");
}

}  // namespace glowpad::midi
