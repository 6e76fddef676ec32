/*
 * Decides from the argument list alone whether the program runs or only answers with text. It
 * prints nothing and does not exit: the caller gets the status and the text for each stream, and
 * acts on them. Help and usage errors share one usage line, so the two cannot drift apart.
 */
#include "driver/command_line.h"

namespace glowpad {

// Holds no line end, so each user adds its own. The header's extern declaration gives this const
// pointer external linkage; without it the name would be local to this file.
const char* const kUsageLine = "usage: glowpad [--help | --version]";

namespace {

// The first two paragraphs are those of the manual page's DESCRIPTION, word
// for word; the install test checks that they stay so.
std::string HelpText() {
  // The std::string comes first because two character pointers cannot be added; the adjacent
  // literals below join into one before the +.
  return std::string(kUsageLine) +
         "\n"
         "\n"
         "Glowpad makes MIDI System Exclusive files that show a message of up to 20\n"
         "characters on the display of a Roland MT-32 sound module.\n"
         "\n"
         "Type the message in the grey field and press Enter or PgDn: the System\n"
         "Exclusive message is shown in hexadecimal. Then type a file name and press\n"
         "Enter: the bytes are saved as NAME.SYX in the current directory, or in the\n"
         "directory typed with the name.\n"
         "\n"
         "Keys:\n"
         "  characters             type (overwrite mode at start)\n"
         "  Left Right Home End    move the cursor\n"
         "  Backspace, Del         delete left of the cursor, at the cursor\n"
         "  Ins                    toggle insert (block cursor) and overwrite mode\n"
         "  Enter, PgDn            accept the message\n"
         "  Enter                  accept the file name and save\n"
         "  PgUp                   in the file-name field: back to the message\n"
         "  Esc                    ask \"Do you want to quit?\": Y quits, N goes on\n"
         "\n"
         "Options:\n"
         "  --help                 show this help and exit\n"
         "  --version              show the version and exit\n"
         "\n"
         "Glowpad needs a terminal of at least 80x25 (it opens /dev/tty).\n"
         "See glowpad(1) for the screen, the .SYX format and the exit status.\n";
}

}  // namespace

// The list must come without the program's own name, or a plain start would count as a usage
// error.
std::optional<CommandLineOutcome> HandleCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::nullopt;
  // Matches are exact and stand alone: "--help --version" has size 2, fails both tests and ends
  // with status 2.
  if (arguments.size() == 1 && arguments[0] == "--help") return CommandLineOutcome{0, HelpText(), ""};
  if (arguments.size() == 1 && arguments[0] == "--version")
    return CommandLineOutcome{0, std::string("glowpad ") + GLOWPAD_VERSION + "\n", ""};
  return CommandLineOutcome{2, "", std::string(kUsageLine) + "\n"};
}

}  // namespace glowpad
