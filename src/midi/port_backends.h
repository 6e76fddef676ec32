// SPDX-License-Identifier: MIT
// The MIDI systems a build sends to, as the port functions (midi_ports.cpp)
// reach them. Each system's folder defines its entry: the system's functions
// when CMake builds it in, null ones (its *_absent.cpp) when the build lacks
// it. The ALSA sequencer and JACK are Linux's, WinMM is Windows'.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "midi/midi_output.h"
#include "midi/port_table.h"

namespace glowpad::midi {

class MidiInput;

struct AlsaBackend {
  // The ports that take MIDI input; nullopt, with the reason, without a sequencer.
  std::optional<std::vector<AlsaPort>> (*ports)(PortError* why);
  std::unique_ptr<MidiOutput> (*open)(std::string_view port, const OutputSettings& settings, PortError* error);
};

struct JackBackend {
  // The ports that take MIDI input; nullopt, with the reason, without a server.
  std::optional<std::vector<std::string>> (*ports)(PortError* why);
  std::unique_ptr<MidiOutput> (*open)(std::string_view port, const OutputSettings& settings, PortError* error);
  // The monitor's input; `source` is "jack:NAME" to connect, or empty.
  std::unique_ptr<MidiInput> (*openInput)(std::string_view source, PortError* error);
};

// On Windows every port is a WinMM output device.
struct WinmmBackend {
  // --list-ports: the devices to `out` and 0; without any, a line to `err` and 1.
  int (*list)(std::ostream& out, std::ostream& err);
  std::unique_ptr<MidiOutput> (*open)(std::string_view port, std::string* error);
};

extern const AlsaBackend kAlsaBackend;
extern const JackBackend kJackBackend;
extern const WinmmBackend kWinmmBackend;

}  // namespace glowpad::midi
