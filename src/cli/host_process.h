// SPDX-License-Identifier: MIT
// What the program takes from the host process and readies in it, where Linux
// and Windows differ. The build compiles one of the two definitions.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glowpad::cli {

// The arguments after the program's name, in UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// For the runs without the screen, which write to pipes and files: standard
// output takes bytes as they are, and a reader that goes away or a file-size
// limit is a failed write that is reported, never a death.
void PrepareStandardStreams();

// The signals that end the program, as its README lists them (a Windows host
// has only SIGTERM and SIGINT); at most kMaxTerminatingSignals.
inline constexpr int kMaxTerminatingSignals = 16;
std::span<const int> TerminatingSignals();

// SIGPIPE and SIGXFSZ end the run only when another process sends them: the
// kernel raises them for the program's own failed write too, which the write
// reports as EPIPE or EFBIG. Catches them so that `onSignal` hears of a sent
// one (Windows has neither: nothing to catch), and gives them back.
void CatchSentSignals(void (*onSignal)(int));
void RestoreSentSignals();

// Writes the UTF-8 `text` to `stream`: its bytes as they are to a file or a
// pipe; on Windows, to a console as UTF-16 (WriteConsoleW), which a console
// in any code page shows as it is. False when the write failed.
bool WriteText(std::FILE* stream, std::string_view text);

}  // namespace glowpad::cli
