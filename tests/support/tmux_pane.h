// SPDX-License-Identifier: MIT
// The program in a real terminal for a C++ test: one 80x25 pane of a private
// tmux server (its own socket), driven with send-keys and read with
// capture-pane, as tests/e2e/lib.sh does for the shell tests.
#pragma once

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "wait_for.h"

namespace glowpad {

// `text` as one word for sh.
inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

class TmuxPane {
 public:
  // `socket` names the private server; `directory` holds the run's files.
  TmuxPane(std::string socket, std::filesystem::path directory)
      : socket_(std::move(socket)), directory_(std::move(directory)) {}
  ~TmuxPane() { StopProgram(); }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Runs `command` (a shell command line) in the pane, in `directory`; its
  // pid and exit status go to files there, and the pane stays open after it.
  bool Start(const std::string& command) {
    const std::string script = "cd " + ShellQuoted(directory_.string()) +
                               " && sh -c 'echo $$ >pid.tmp && mv pid.tmp pid" + " && exec \"$@\"' sh " + command +
                               "; echo $? >status.tmp; mv status.tmp status; " + "exec sleep 3600";
    if (Tmux("new-session -d -s run -x 80 -y 25 " + ShellQuoted(script)) != 0) return false;
    return WaitFor([&] { return std::filesystem::exists(directory_ / "pid"); });
  }

  std::string Capture() const { return Output("capture-pane -p -t run"); }
  // Row `row` (1-based), trailing blanks removed.
  std::string Row(int row) const {
    std::istringstream lines(Capture());
    std::string line;
    for (int i = 0; i < row && std::getline(lines, line); ++i) {}
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  }
  // The cursor as (row, column), 1-based.
  std::pair<int, int> Cursor() const {
    std::istringstream position(Output("display-message -p -t run '#{cursor_y} #{cursor_x}'"));
    int y = -1;
    int x = -1;
    position >> y >> x;
    return {y + 1, x + 1};
  }

  // tmux key names (Enter, BSpace, Escape, ...), or `text` literally.
  void SendKeys(const std::string& keys) const { Tmux("send-keys -t run " + keys); }
  void SendText(const std::string& text) const { Tmux("send-keys -t run -l " + ShellQuoted(text)); }

  bool WaitForRow(int row, const std::string& text) const {
    return WaitFor([&] { return Row(row) == text; });
  }
  bool WaitForCursor(int row, int column) const {
    return WaitFor([&] { return Cursor() == std::pair{row, column}; });
  }
  // The program's exit status once it has ended; nullopt if it does not.
  std::optional<int> WaitForExit() const {
    const std::filesystem::path status = directory_ / "status";
    if (!WaitFor([&] { return std::filesystem::exists(status); })) return std::nullopt;
    int code = -1;
    std::ifstream(status) >> code;
    return code;
  }

  // Ends a program still running (SIGTERM, and waits until it is gone), then
  // the tmux server.
  void StopProgram() {
    std::ifstream pidFile(directory_ / "pid");
    pid_t pid = 0;
    if (pidFile >> pid && pid > 0 && !std::filesystem::exists(directory_ / "status")) {
      kill(pid, SIGTERM);
      WaitFor([&] { return kill(pid, 0) != 0 || std::filesystem::exists(directory_ / "status"); });
    }
    Tmux("kill-server");
    // The server leaves its socket behind.
    const char* tmp = getenv("TMUX_TMPDIR");
    std::error_code ignored;
    std::filesystem::remove(
        std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / ("tmux-" + std::to_string(getuid())) / socket_, ignored);
  }

 private:
  std::string Command(const std::string& arguments) const {
    return "tmux -L " + ShellQuoted(socket_) + " -f /dev/null " + arguments;
  }
  int Tmux(const std::string& arguments) const { return system((Command(arguments) + " >/dev/null 2>&1").c_str()); }
  std::string Output(const std::string& arguments) const {
    std::string text;
    if (FILE* pipe = popen((Command(arguments) + " 2>/dev/null").c_str(), "r")) {
      char buffer[4096];
      for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
      pclose(pipe);
    }
    return text;
  }

  const std::string socket_;
  const std::filesystem::path directory_;
};

}  // namespace glowpad
