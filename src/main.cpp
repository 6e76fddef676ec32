// Glowpad: type a message, get the MIDI System Exclusive file that shows it on
// an MT-32's display.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "console/terminal/terminal_console.h"
#include "driver/command_line.h"
#include "driver/live_display.h"
#include "driver/program_driver.h"

int main(int argc, char** argv) {
  const glowpad::CommandLine commandLine = glowpad::ParseCommandLine({argv + 1, argv + argc});
  if (!commandLine.error.empty()) {
    std::fprintf(stderr, "%s\n", commandLine.error.c_str());
    return glowpad::kUsageStatus;
  }
  const glowpad::Options& options = commandLine.options;
  if (options.mode == glowpad::RunMode::kHelp) return glowpad::PrintChecked(stdout, glowpad::HelpText(), stderr);
  if (options.mode == glowpad::RunMode::kVersion) {
    return glowpad::PrintChecked(stdout, glowpad::VersionText(), stderr);
  }
  if (options.mode != glowpad::RunMode::kInteractive || options.pad ||
      options.deviceId != glowpad::sysex::kFactoryDeviceId) {
    std::fputs("glowpad: this build does not carry out these options yet\n", stderr);
    return 1;
  }

  // --port: opened before the terminal is touched, which a port that cannot
  // be opened leaves as it was.
  glowpad::ProgramState state;
  std::unique_ptr<glowpad::midi::MidiOutput> port;
  if (!options.port.empty()) {
    port = glowpad::OpenPortOrSayWhy(options.port, stderr);
    if (!port) return 1;
    state.midiOutput = port.get();
  }

  std::string error;
  auto console = glowpad::TerminalConsole::Open(&error);
  if (!console) {
    std::fprintf(stderr, "glowpad: %s\n", error.c_str());
    return 1;
  }
  const int status = glowpad::RunProgram(*console, state);
  console->Restore();
  port.reset();  // closed before a terminating signal is raised again
  if (const int signal = console->TerminationSignal()) {
    console.reset();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  return status;
}
