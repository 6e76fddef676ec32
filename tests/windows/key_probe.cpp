// SPDX-License-Identifier: MIT
// For the end-to-end tests: takes the console as glowpad.exe does and writes
// the PC key code of every key its key events give to the file named by the
// first argument, one a line, until it reads q.
#include <cstdio>
#include <string>

#include "console/windows/console_session.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: key_probe FILE\n");
    return 2;
  }
  std::string error;
  std::unique_ptr<glowpad::ConsoleSession> session = glowpad::ConsoleSession::Open(&error);
  if (!session) {
    std::fprintf(stderr, "key_probe: %s\n", error.c_str());
    return 1;
  }
  session->Start();
  std::FILE* keys = std::fopen(argv[1], "w");
  if (keys == nullptr) return 1;
  std::fprintf(keys, "ready\n");
  std::fflush(keys);
  for (;;) {
    WaitForSingleObject(session->InputHandle(), INFINITE);
    for (glowpad::KeyCode key : session->ReadAvailable().keys) {
      std::fprintf(keys, "%d\n", key);
      std::fflush(keys);
      if (key == 'q') {
        std::fclose(keys);
        return 0;
      }
    }
  }
}
