// SPDX-License-Identifier: MIT
// The runs without the screen: --show, -m with its outputs, --list-ports
// (--send is in send_files.h).
// Each writes its results to `out` with every write checked, says what went
// wrong in one "glowpad: ..." line on `errors`, and returns the exit status:
// 0 when all went well, 1 otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "store/host_file.h"
#include "midi/midi_output.h"
#include "sysex/display_message.h"

namespace glowpad::cli {

// --show: what the System Exclusive messages of each file are ("-": of
// standard input). 0 when every message of every file is valid and every
// file could be read whole.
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
// So are the files of --send and the lines of -m -.
inline constexpr std::size_t kLargestInput = 64 << 20;

// How reports and errors name a file to read: "-" is "standard input".
std::string InputName(const std::string& path);

// The whole of `path` ("-": standard input), at most `largest` bytes;
// nullopt and the reason in `error` when it cannot be had.
std::optional<sysex::Bytes> ReadWholeInput(const std::string& path, std::size_t largest, std::string& error);

// -m -: reads standard input and puts its lines among the messages. 0, or 1
// after one line on `errors` (a line that is not a message, standard input
// that cannot be read).
int ReadInputMessages(Options& options, std::FILE* errors);

// The time the sending runs keep: the steady clock, or a test's.
struct SendClock {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::steady_clock::time_point)> sleepUntil;
};
SendClock RealSendClock();

// The least time from the start of a message of `size` bytes to the next:
// `interval`, and never less than the message takes on a MIDI cable.
std::chrono::microseconds MessageGap(std::chrono::milliseconds interval, std::size_t size);

// Sends the messages to `output`, each MessageGap after the one before, and
// returns once the last one has left the program and its gap has passed, so
// that the next run's first message keeps the same distance. A message the
// output cannot take yet (its buffer is full) is sent again once the buffer
// has room. `onSent(n)` runs after the n-th message. Returns the reason for
// stopping early (the port went), with how many messages reached the port,
// or "" when all were sent.
std::string SendMessages(midi::MidiOutput& output, const std::vector<sysex::Bytes>& messages,
                         std::chrono::milliseconds interval, const SendClock& clock = RealSendClock(),
                         const std::function<void(std::size_t)>& onSent = {});

}  // namespace glowpad::cli
