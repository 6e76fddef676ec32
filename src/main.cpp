// Glowpad: type a message, get the MIDI System Exclusive file that shows it on
// an MT-32's display.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "console/terminal/terminal_console.h"
#include "driver/command_line.h"
#include "driver/program_driver.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (auto outcome = glowpad::HandleCommandLine(arguments)) {
    std::fputs(outcome->standardOutput.c_str(), stdout);
    std::fputs(outcome->standardError.c_str(), stderr);
    return outcome->exitStatus;
  }

  std::string error;
  auto console = glowpad::TerminalConsole::Open(&error);
  if (!console) {
    std::fprintf(stderr, "glowpad: %s\n", error.c_str());
    return 1;
  }
  const int status = glowpad::RunProgram(*console);
  console->Restore();
  if (const int signal = console->TerminationSignal()) {
    console.reset();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  return status;
}
