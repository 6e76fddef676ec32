// SPDX-License-Identifier: MIT
#include "system/printable_name.h"

#include <gtest/gtest.h>

#include <string>

namespace glowpad::host {
namespace {

// Checks that names and messages print without raw control characters or broken UTF-8, while
// readable text, valid UTF-8 and backslashes pass unchanged.
TEST(PrintableName, ControlCharactersAreEscapedAsLsShowsThem) {
  struct Row {
    std::string name;
    std::string printed;
  };
  // Some literals are split because a hex escape swallows following hex digits: \x01 before "del"
  // would read on into "de". The explicit length 12 keeps the embedded NUL, where a plain C string
  // would end. The last row holds an overlong form, a surrogate and a value above U+10FFFF.
  const Row rows[] = {
      {"song.syx", "song.syx"},
      {"\x1b]0;TITLE\a\x1b[2J.syx", "\\e]0;TITLE\\a\\e[2J.syx"},
      {"tab\there\nline\rback\b\v\f", "tab\\there\\nline\\rback\\b\\v\\f"},
      {std::string("nul\0one\x01"
                   "del\x7f",
                   12),
       "nul\\x00one\\x01del\\x7f"},
      {"C:\\dir\\x.syx", "C:\\dir\\x.syx"},  // backslashes stay: Windows paths
      {"caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x8e\xb9", "caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x8e\xb9"},
      // A C1 control (CSI, U+009B) and bytes that are no valid UTF-8.
      {"a\xc2\x9b"
       "2J",
       "a\\xc2\\x9b2J"},
      {"\x9b"
       "2J",
       "\\x9b2J"},
      {"cut\xe2\x86", "cut\\xe2\\x86"},
      {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80", "\\xc0\\xaf \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.printed);
    EXPECT_EQ(PrintableName(row.name), row.printed);
    // Holds only because backslashes are not escaped themselves.
    EXPECT_EQ(PrintableName(row.printed), row.printed);  // printing twice changes nothing more
  }
}

TEST(PrintableName, LinesKeepTheirEndsAndEscapeTheRest) {
  // Unlike in PrintableName, a newline stays real; the tab is still escaped.
  EXPECT_EQ(PrintableLines("glowpad: \x1b[31mred\nsecond\tline\n"), "glowpad: \\e[31mred\nsecond\\tline\n");
  EXPECT_EQ(PrintableLines(""), "");
}

}  // namespace
}  // namespace glowpad::host
