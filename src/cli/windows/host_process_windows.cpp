// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>

#include "cli/host_process.h"
#include "system/windows/wide_text.h"

namespace glowpad::cli {

// argv holds the arguments in the ANSI code page, which cannot spell every
// name: they are taken from the wide command line instead. "glowpad /?" is
// Windows' way to ask for --help.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide == nullptr) {
    arguments.assign(argv + 1, argv + argc);
  } else {
    for (int i = 1; i < count; ++i) arguments.push_back(host::Utf8FromWide(wide[i]));
    LocalFree(wide);
  }
  if (!arguments.empty() && arguments.front() == "/?") arguments.front() = "--help";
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

bool WriteText(std::FILE* stream, std::string_view text) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  }
  // What the stream holds goes first, so the order stays.
  if (std::fflush(stream) != 0) return false;
  const std::wstring wide = host::WideFromUtf8Replacing(text);
  for (std::size_t at = 0; at < wide.size();) {
    DWORD written = 0;
    std::size_t count = std::min<std::size_t>(wide.size() - at, 16384);
    if (count > 1 && IS_HIGH_SURROGATE(wide[at + count - 1])) --count;  // a pair stays whole
    if (!WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(count), &written, nullptr) || written == 0) {
      return false;
    }
    at += written;
  }
  return true;
}

}  // namespace glowpad::cli
