// SPDX-License-Identifier: MIT
// The runs without the screen: --show, -m with its outputs, --list-ports.
// Each writes its results to `out` with every write checked, says what went
// wrong in one "glowpad: ..." line on `errors`, and returns the exit status:
// 0 when all went well, 1 otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "store/host_file.h"
#include "midi/midi_output.h"
#include "sysex/display_message.h"

namespace glowpad::cli {

// --show: what the System Exclusive messages of each file are. 0 when every
// message of every file is valid and every file could be read whole.
int RunShow(const std::vector<std::string>& files, std::FILE* out, std::FILE* errors);

// -m and --picture: the display messages of `options`, written to -o
// (through `fs`), sent to -p, printed with -x; without any of them, to `out`:
// in hexadecimal when it is a terminal, as bytes otherwise. A picture file
// that is no picture gives kUsageStatus.
int RunMessages(const Options& options, store::FileSystem& fs, std::FILE* out, std::FILE* errors);

// --list-ports.
int RunListPorts(std::FILE* out, std::FILE* errors);

// A song given to --into is read whole; anything larger is no song.
inline constexpr std::size_t kLargestSong = 64 << 20;

// Sends the messages to `output`, `interval` apart, and returns once the last
// one has left the program and `interval` has passed after it, so that the
// next run's first message keeps the same distance. A message the output
// cannot take yet (its buffer is full) is sent again once the buffer has
// room. Returns the reason for stopping early, or "" when all were sent.
std::string SendMessages(midi::MidiOutput& output, const std::vector<sysex::Bytes>& messages,
                         std::chrono::milliseconds interval);

}  // namespace glowpad::cli
