// SPDX-License-Identifier: MIT
#include "midi/midi_ports.h"

#include <optional>
#include <ostream>
#include <vector>

#include "midi/port_backends.h"
#include "midi/port_table.h"
#include "system/printable_name.h"

namespace glowpad::midi {

namespace {

// What a build without the system says of it.
constexpr std::string_view kWithoutAlsa = "this glowpad was built without the ALSA sequencer";
constexpr std::string_view kWithoutJack = "this glowpad was built without JACK";

// The ports of each system; nullopt when it is not there, with the reason.
std::optional<std::vector<AlsaPort>> AlsaPorts(PortError* why) {
  if (kAlsaBackend.ports) return kAlsaBackend.ports(why);
  *why = {PortProblem::kNoSystem, std::string(kWithoutAlsa)};
  return std::nullopt;
}

std::optional<std::vector<std::string>> JackPorts(PortError* why) {
  if (kJackBackend.ports) return kJackBackend.ports(why);
  *why = {PortProblem::kNoSystem, std::string(kWithoutJack)};
  return std::nullopt;
}

// The ports that send MIDI, which --monitor --from takes; empty where the
// system is not there.
std::vector<AlsaPort> ReadableAlsaPorts() {
  if (!kAlsaBackend.sendingPorts) return {};
  return kAlsaBackend.sendingPorts(nullptr).value_or(std::vector<AlsaPort>{});
}

std::vector<std::string> ReadableJackPorts() {
  if (!kJackBackend.sendingPorts) return {};
  return kJackBackend.sendingPorts(nullptr).value_or(std::vector<std::string>{});
}

std::unique_ptr<MidiOutput> OpenOn(std::string_view port, const OutputSettings& settings, PortError* error) {
  if (kWinmmBackend.open) {
    // Each message goes to the driver at once: the program's pacing is what
    // the device sees.
    std::unique_ptr<MidiOutput> output = kWinmmBackend.open(port, &error->text);
    if (!output) error->problem = PortProblem::kRefused;
    return output;
  }
  const bool jack = NamesJackPort(port);
  const auto open = jack ? kJackBackend.open : kAlsaBackend.open;
  if (open) return open(port, settings, error);
  *error = {PortProblem::kNoSystem, std::string(jack ? kWithoutJack : kWithoutAlsa)};
  return nullptr;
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

std::unique_ptr<MidiOutput> OpenMidiOutput(std::string_view port, const OutputSettings& settings, std::string* error) {
  PortError problem;
  std::unique_ptr<MidiOutput> output = OpenOn(port, settings, &problem);
  if (!output) *error = Explained(port, problem);
  return output;
}

int ListMidiPorts(std::ostream& out, std::ostream& err) {
  if (kWinmmBackend.list) return kWinmmBackend.list(out, err);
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
  out << FormatPortList(alsaPorts.value_or(std::vector<AlsaPort>{}), jackPorts.value_or(std::vector<std::string>{}));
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
