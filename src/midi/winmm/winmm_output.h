// SPDX-License-Identifier: MIT
// MIDI output through WinMM, part of every Windows: a MIDI output device
// opened with midiOutOpen, each System Exclusive message handed over whole
// with midiOutLongMsg in a prepared MIDIHDR of its own, unprepared once the
// driver is done with it. A driver that reports itself gone
// (MMSYSERR_NODRIVER) or closes the device under the program loses the port.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "midi/midi_output.h"
#include "midi/winmm/winmm_input.h"

namespace glowpad::midi {

// The WinMM calls the output makes, so tests can stand in for a device.
struct WinmmApi {
  decltype(&::midiOutGetNumDevs) getNumDevs = ::midiOutGetNumDevs;
  decltype(&::midiOutGetDevCapsW) getDevCaps = ::midiOutGetDevCapsW;
  decltype(&::midiOutOpen) open = ::midiOutOpen;
  decltype(&::midiOutClose) close = ::midiOutClose;
  decltype(&::midiOutPrepareHeader) prepareHeader = ::midiOutPrepareHeader;
  decltype(&::midiOutUnprepareHeader) unprepareHeader = ::midiOutUnprepareHeader;
  decltype(&::midiOutLongMsg) longMsg = ::midiOutLongMsg;
  decltype(&::midiOutReset) reset = ::midiOutReset;
};

// The names of the MIDI output devices, device 0 first.
std::vector<std::string> ListWinmmOutputs(const WinmmApi& api = WinmmApi{});

// Opens the device `argument` names (a number as listed, or a name or a
// unique beginning of one). nullptr and a one-line reason when there is no
// device, none or several match, or it cannot be opened.
std::unique_ptr<MidiOutput> OpenWinmmOutput(std::string_view argument, std::string* error,
                                            const WinmmApi& api = WinmmApi{});

// --list-ports: the output devices, then, under a title of their own, the
// input devices the monitor listens on. Without an output device, a line to
// `err` and 1.
int ListWinmmPorts(std::ostream& out, std::ostream& err, const WinmmApi& outputApi = WinmmApi{},
                   const WinmmInApi& inputApi = WinmmInApi{});

}  // namespace glowpad::midi
