// SPDX-License-Identifier: MIT
// Glowpad: type a message, get the MIDI System Exclusive file that shows it on
// an MT-32's display.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/batch_mode.h"
#include "cli/command_line.h"
#include "cli/host_process.h"
#include "cli/monitor_run.h"
#include "cli/port_opening.h"
#include "cli/send_files.h"
#include "console/host_console.h"
#include "midi/display_pacer.h"
#include "screen/monitor_screen.h"
#include "screen/program_driver.h"
#include "store/host_file.h"
#include "system/printable_name.h"

namespace {

// The monitor's full screen on the terminal.
int RunMonitorOnScreen(const glowpad::cli::MonitorOptions& options, const glowpad::cli::MonitorScreenRun& run) {
  // On failure nothing has been set up yet, so there is no console to restore and the reason goes
  // straight to stderr.
  std::string error;
  std::unique_ptr<glowpad::HostConsole> console = glowpad::OpenHostConsole(&error);
  if (!console) {
    std::fprintf(stderr, "glowpad: %s\n", error.c_str());
    return 1;
  }
  int status = 0;
  // Building the feed is inside the try block too, so a TerminationRequest thrown there or by the
  // screen still reaches Restore() below, with status left at 0.
  try {
    std::unique_ptr<glowpad::screen::MonitorFeed> feed;
    // Without a song, run.input is dereferenced, so the caller has to supply one or the other; the
    // speed matters to a song alone.
    if (run.song) {
      feed = std::make_unique<glowpad::screen::SongFeed>(run.source, *run.song, options.speed);
    } else {
      feed = std::make_unique<glowpad::screen::PortFeed>(*console, *run.input, run.source);
    }
    status = glowpad::screen::RunMonitorScreen(*console, *feed, options.generation, run.received);
  } catch (const glowpad::TerminationRequest&) {
    // SIGINT and SIGTERM end the monitor as quitting does.
  }
  console->Restore();
  return status;
}

// Takes the modes other than kInteractive, which main keeps for itself; the returned number
// becomes the exit status.
int RunWithoutScreen(const glowpad::cli::Options& options) {
  glowpad::cli::PrepareStandardStreams();
  switch (options.mode) {
    case glowpad::cli::RunMode::kHelp: return glowpad::cli::PrintChecked(stdout, glowpad::cli::HelpText(), stderr);
    case glowpad::cli::RunMode::kVersion:
      return glowpad::cli::PrintChecked(stdout, glowpad::cli::VersionText(), stderr);
    case glowpad::cli::RunMode::kShow: return glowpad::cli::RunShow(options.files, stdout, stderr);
    case glowpad::cli::RunMode::kListPorts: return glowpad::cli::RunListPorts(stdout, stderr);
    case glowpad::cli::RunMode::kSend: return glowpad::cli::RunSend(options, stderr);
    case glowpad::cli::RunMode::kMonitor:
      // The full screen is passed in as a callback. The lambda holds options by reference, so it
      // must be called before this function returns.
      return glowpad::cli::RunMonitor(options.monitor, stdout, stderr, [&](const glowpad::cli::MonitorScreenRun& run) {
        return RunMonitorOnScreen(options.monitor, run);
      });
    default: return glowpad::cli::RunMessages(options, glowpad::store::HostFileSystem(), stdout, stderr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const glowpad::cli::CommandLine commandLine =
      glowpad::cli::ParseCommandLine(glowpad::cli::ProgramArguments(argc, argv));
  if (commandLine.error) {
    glowpad::cli::WriteText(stderr, glowpad::host::PrintableName(*commandLine.error) + "\n");
    return glowpad::cli::kUsageStatus;
  }
  glowpad::cli::Options options = commandLine.options;
  // Input is read before Warnings() runs, so the warnings reflect whatever reading did to the
  // options.
  if (options.inputMessagesAt && glowpad::cli::ReadInputMessages(options, stderr) != 0) return 1;
  for (const std::string& warning : glowpad::cli::Warnings(options)) {
    glowpad::cli::WriteText(stderr, glowpad::host::PrintableName(warning) + "\n");
  }
  // From here on the run is interactive: the port and the terminal below are opened for no other
  // mode.
  if (options.mode != glowpad::cli::RunMode::kInteractive) return RunWithoutScreen(options);

  glowpad::screen::ProgramState state;
  state.display = options.display;
  // --port: opened before the terminal is touched, which a port that cannot
  // be opened leaves as it was.
  std::unique_ptr<glowpad::midi::MidiOutput> port;
  if (!options.port.empty()) {
    // The device's display follows the field, and a device that comes back
    // gets it again.
    const glowpad::midi::OutputSettings live{.spacing = glowpad::midi::kDisplayMessageSpacing, .followReturn = true};
    port = glowpad::cli::OpenPortOrSayWhy(options.port, live, stderr);
    if (!port) return 1;
    // The state merely borrows the output. port keeps ownership and has to outlive RunProgram.
    state.midiOutput = port.get();
  }

  std::string error;
  std::unique_ptr<glowpad::HostConsole> console = glowpad::OpenHostConsole(&error);
  if (!console) {
    glowpad::cli::WriteText(stderr, "glowpad: " + glowpad::host::PrintableName(error) + "\n");
    return 1;
  }
  // The status is kept while the terminal is given back and the port closed, in that order.
  const int status = glowpad::screen::RunProgram(*console, state);
  console->Restore();
  port.reset();  // closed before the run ends by a termination
  // Zero means that no signal ended the program. The number is copied out first, because the
  // console is destroyed before EndByTermination, which would otherwise leave its destructor
  // unrun.
  if (const int signal = console->TerminationSignal()) {
    console.reset();
    glowpad::EndByTermination(signal);
  }
  return status;
}
