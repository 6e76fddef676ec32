// SPDX-License-Identifier: MIT
// The MIDI systems a build sends to, as the port functions (midi_ports.cpp)
// reach them. Each system's folder defines its entry: the system's functions
// when CMake builds it in, null ones (its *_absent.cpp) when the build lacks
// it. The ALSA sequencer and JACK are Linux's, WinMM is Windows'.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "midi/midi_output.h"
#include "midi/port_table.h"

namespace glowpad::midi {

class MidiInput;
struct InputThru;

struct AlsaBackend {
  // The ports that take MIDI input; nullopt, with the reason, without a sequencer.
  std::optional<std::vector<AlsaPort>> (*ports)(PortError* why);
  std::unique_ptr<MidiOutput> (*open)(std::string_view port, const OutputSettings& settings, PortError* error);
  // The ports that send MIDI, which the monitor subscribes to.
  std::optional<std::vector<AlsaPort>> (*sendingPorts)(PortError* why);
  // The monitor's input, subscribed to each of `sources` (PORT arguments).
  std::unique_ptr<MidiInput> (*openInput)(std::span<const std::string> sources, PortError* error);
};

struct JackBackend {
  // The ports that take MIDI input; nullopt, with the reason, without a server.
  std::optional<std::vector<std::string>> (*ports)(PortError* why);
  std::unique_ptr<MidiOutput> (*open)(std::string_view port, const OutputSettings& settings, PortError* error);
  // The monitor's input; `source` is "jack:NAME" to connect, or empty;
  // `thru`, where the input forwards itself, or nullptr.
  std::unique_ptr<MidiInput> (*openInput)(std::string_view source, const InputThru* thru, PortError* error);
  // The MIDI output ports, which the monitor's input connects.
  std::optional<std::vector<std::string>> (*sendingPorts)(PortError* why);
};

// On Windows every port is a WinMM device: an output, or an input the
// monitor listens on.
struct WinmmBackend {
  // --list-ports: the output devices, then the input devices, to `out` and
  // 0; without any output device, a line to `err` and 1.
  int (*list)(std::ostream& out, std::ostream& err);
  std::unique_ptr<MidiOutput> (*open)(std::string_view port, std::string* error);
  // The monitor's input: the device the one of `sources` names, or device 0.
  std::unique_ptr<MidiInput> (*openInput)(std::span<const std::string> sources, std::string* error);
};

extern const AlsaBackend kAlsaBackend;
extern const JackBackend kJackBackend;
extern const WinmmBackend kWinmmBackend;

}  // namespace glowpad::midi
