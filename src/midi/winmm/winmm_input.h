// SPDX-License-Identifier: MIT
// The monitor's MIDI input through WinMM: an input device opened with
// midiInOpen. Long buffers are prepared and added before midiInStart and
// added again each time the driver hands one back full; what arrives is
// copied by the driver's callback into a lock-free ring the monitor takes
// from. Closing stops and resets the device and waits, for a while, for the
// driver to give back every buffer before they are unprepared.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "midi/midi_input.h"

namespace glowpad::midi {

// The WinMM calls the input makes, so tests can stand in for a device.
struct WinmmInApi {
  decltype(&::midiInGetNumDevs) getNumDevs = ::midiInGetNumDevs;
  decltype(&::midiInGetDevCapsW) getDevCaps = ::midiInGetDevCapsW;
  decltype(&::midiInOpen) open = ::midiInOpen;
  decltype(&::midiInClose) close = ::midiInClose;
  decltype(&::midiInPrepareHeader) prepareHeader = ::midiInPrepareHeader;
  decltype(&::midiInUnprepareHeader) unprepareHeader = ::midiInUnprepareHeader;
  decltype(&::midiInAddBuffer) addBuffer = ::midiInAddBuffer;
  decltype(&::midiInStart) start = ::midiInStart;
  decltype(&::midiInStop) stop = ::midiInStop;
  decltype(&::midiInReset) reset = ::midiInReset;
};

// The long buffers handed to the driver, and the size of each.
inline constexpr std::size_t kWinmmInputBuffers = 16;
inline constexpr std::size_t kWinmmInputBufferBytes = 1024;

// The names of the MIDI input devices, device 0 first.
std::vector<std::string> ListWinmmInputs(const WinmmInApi& api = WinmmInApi{});

// Opens the device the one source names (a number as listed, or a name or a
// unique beginning of one), or device 0 without a source. nullptr and a
// one-line reason when there is no device, none or several match, or it
// cannot be opened.
std::unique_ptr<MidiInput> OpenWinmmInput(std::span<const std::string> sources, std::string* error,
                                          const WinmmInApi& api = WinmmInApi{});

}  // namespace glowpad::midi
