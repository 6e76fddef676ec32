// SPDX-License-Identifier: MIT
// The terminal type as this machine's terminfo describes it: which types can
// show the screen, which are monochrome, and what an unknown type falls back to.
#include <gtest/gtest.h>

#include <string>

#include "console/terminal/terminal_type.h"

namespace glowpad {
namespace {

TEST(TerminalType, TerminfoDecidesWhatTheTerminalCanShow) {
  struct Case {
    const char* term;
    bool usable;
    bool monochrome;
    bool linuxConsole;
    const char* reason;  // part of the one-line reason when not usable
  };
  const Case cases[] = {
      {"xterm-256color", true, false, false, ""},
      {"screen", true, false, false, ""},  // 8 colours are enough
      {"linux", true, false, true, ""},
      {"vt100", true, true, false, ""},  // no colours at all
      {"xterm-mono", true, true, false, ""},
      // Unknown to terminfo, but of a family that takes xterm's sequences.
      {"xterm-glowpad-test", true, false, false, ""},
      {"tmux-glowpad-test", true, false, false, ""},
      {"dumb", false, false, false, "terminal type 'dumb' cannot move the cursor"},
      {"glowpad-no-such-terminal", false, false, false, "unknown terminal type 'glowpad-no-such-terminal'"},
      {"xtermglowpad", false, false, false, "unknown terminal type 'xtermglowpad'"},
      {"", false, false, false, "TERM is not set"},
      {nullptr, false, false, false, "TERM is not set"},
  };
  for (const Case& c : cases) {
    const std::string name = c.term ? c.term : "(unset)";
    std::string error;
    const std::optional<TerminalTraits> traits = ReadTerminalType(c.term, -1, &error);
    ASSERT_EQ(traits.has_value(), c.usable) << name << ": " << error;
    if (traits) {
      EXPECT_EQ(traits->monochrome, c.monochrome) << name;
      EXPECT_EQ(traits->linuxConsole, c.linuxConsole) << name;
    } else {
      EXPECT_EQ(error.rfind(c.reason, 0), 0u) << name << ": " << error;
      EXPECT_EQ(error.find('\n'), std::string::npos) << name;
    }
  }
}

}  // namespace
}  // namespace glowpad
