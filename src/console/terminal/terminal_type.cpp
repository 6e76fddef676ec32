// SPDX-License-Identifier: MIT
#include "console/terminal/terminal_type.h"

#include <string_view>

// Last: term.h defines a macro for every capability name.
#include <term.h>

namespace glowpad {

namespace {

// Families whose members all take the xterm sequences the renderer sends,
// and whose newer members this machine's terminfo may not know yet: their
// unknown names fall back to those sequences.
constexpr std::string_view kXtermLikeFamilies[] = {"xterm",     "screen", "tmux", "rxvt", "vte",     "gnome", "konsole",
                                                   "alacritty", "kitty",  "foot", "st",   "wezterm", "linux"};

// "xterm" and "xterm-ghostty" are of the family xterm, "xtermite" is not.
bool OfXtermLikeFamily(std::string_view term) {
  for (std::string_view family : kXtermLikeFamilies) {
    if (term.starts_with(family) && (term.size() == family.size() || term[family.size()] == '-')) {
      return true;
    }
  }
  return false;
}

// setupterm's success, curses' OK (term.h alone does not define it).
constexpr int kSetuptermOk = 0;

// What terminfo says of one terminal type.
struct TerminfoEntry {
  bool cursorAddressing = false;
  int colours = -1;  // -1: none given
};

std::optional<TerminfoEntry> ReadTerminfo(const char* term, int fd) {
  int status = 0;
  if (setupterm(term, fd, &status) != kSetuptermOk) return std::nullopt;
  const char* cursorAddress = tigetstr("cup");
  TerminfoEntry entry;
  entry.cursorAddressing = cursorAddress != nullptr && cursorAddress != reinterpret_cast<char*>(-1);
  entry.colours = tigetnum("colors");
  del_curterm(cur_term);
  return entry;
}

}  // namespace

std::optional<TerminalTraits> ReadTerminalType(const char* term, int fd, std::string* error) {
  if (term == nullptr || *term == '\0') {
    *error = "TERM is not set; set it to the terminal's type, such as xterm-256color";
    return std::nullopt;
  }
  const std::string name = term;
  TerminalTraits traits;
  traits.linuxConsole = name.starts_with("linux");
  const std::optional<TerminfoEntry> entry = ReadTerminfo(term, fd);
  if (!entry) {
    if (OfXtermLikeFamily(name)) return traits;
    *error = "unknown terminal type '" + name +
             "' (no terminfo entry); set TERM to the terminal's type, such as xterm-256color";
    return std::nullopt;
  }
  if (!entry->cursorAddressing) {
    *error = "terminal type '" + name + "' cannot move the cursor; Glowpad needs a full-screen terminal, such as xterm";
    return std::nullopt;
  }
  traits.monochrome = entry->colours < 8;
  return traits;
}

}  // namespace glowpad
