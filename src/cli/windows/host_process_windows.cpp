// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <csignal>
#include <cstdio>

#include "cli/host_process.h"
#include "system/windows/wide_text.h"

namespace glowpad::cli {

// argv holds the arguments in the ANSI code page, which cannot spell every
// name: they are taken from the wide command line instead.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return {argv + 1, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(host::Utf8FromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}

// Binary mode: -o - writes the bytes, not text with CR added before each LF.
void PrepareStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
}

void CatchSentSignals(void (*)(int)) {}
void RestoreSentSignals() {}

std::span<const int> TerminatingSignals() {
  static constexpr int kSignals[] = {SIGTERM, SIGINT};
  return kSignals;
}

}  // namespace glowpad::cli
