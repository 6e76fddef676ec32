// SPDX-License-Identifier: MIT
// The option table against what is written apart from it: the bash
// completion's lists, the manual page's OPTIONS and the one error that lists
// options by name.
#include "cli/option_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cli/command_line.h"

namespace glowpad {
using namespace cli;  // NOLINT: the module under test
namespace {

using Names = std::set<std::string>;

std::string FileText(const std::string& path) {
  std::ifstream file(path);
  EXPECT_TRUE(file) << path;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// "-m" and "--message" for every row (only `which` rows).
template <typename Which>
Names TableNames(Which which) {
  Names names;
  for (const OptionRow& row : OptionTable()) {
    if (!which(row)) continue;
    names.insert("--" + std::string(row.longName));
    if (row.letter != '\0') names.insert(std::string("-") + row.letter);
  }
  return names;
}

Names AllTableNames() {
  return TableNames([](const OptionRow&) { return true; });
}

// The words of `text` that are options.
Names OptionWords(const std::string& text) {
  Names names;
  const std::regex option(R"((^|[\s|(])(--?[A-Za-z][A-Za-z-]*))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[2]);
  }
  return names;
}

const std::string kSourceDir = GLOWPAD_TESTS_DIR "/..";

TEST(OptionTable, NamesAndValuesAreEachOnce) {
  std::set<std::string_view> longNames;
  std::set<char> letters;
  std::set<int> values;
  for (const OptionRow& row : OptionTable()) {
    SCOPED_TRACE(row.longName);
    EXPECT_TRUE(longNames.insert(row.longName).second);
    EXPECT_TRUE(values.insert(row.value).second);
    if (row.letter != '\0') {
      EXPECT_TRUE(letters.insert(row.letter).second);
      EXPECT_EQ(row.value, row.letter);
    }
    EXPECT_FALSE(row.help.empty());
    // A value the error can name, and one --help shows.
    EXPECT_EQ(row.takesValue, !row.needs.empty());
    EXPECT_EQ(row.takesValue, !row.argument.empty() && !row.argument.ends_with("..."));
    // --show's error says why for every option that does not go with it
    // (--send with --show has an error of its own).
    if (row.value != kSendOption) {
      EXPECT_EQ((row.runs & kWithShow) == 0, !row.notWithShow.empty());
    }
  }
}

// The completion offers every option, and treats the word after an option
// that takes a value as that value.
TEST(OptionTable, TheCompletionKnowsEveryOption) {
  const std::string completion = FileText(kSourceDir + "/packaging/bash-completion/glowpad");
  std::smatch offered;
  ASSERT_TRUE(std::regex_search(completion, offered, std::regex(R"(compgen -W '(-[^']*)')")));
  EXPECT_EQ(OptionWords(offered[1]), AllTableNames());

  // The case patterns: "  -o | --output | --into)".
  Names withValue;
  const std::regex pattern(R"(\n\s*(-[-A-Za-z |]*)\))");
  for (auto it = std::sregex_iterator(completion.begin(), completion.end(), pattern); it != std::sregex_iterator();
       ++it) {
    const Names words = OptionWords((*it)[1]);
    withValue.insert(words.begin(), words.end());
  }
  EXPECT_EQ(withValue, TableNames([](const OptionRow& row) { return row.takesValue; }));
}

// Every option has its paragraph in the manual page, and no paragraph is of
// an option the program does not have.
TEST(OptionTable, TheManualPageDescribesEveryOption) {
  const std::string page = FileText(kSourceDir + "/doc/glowpad.1");
  const std::size_t start = page.find("\n.SH OPTIONS\n");
  ASSERT_NE(start, std::string::npos);
  const std::size_t end = page.find("\n.SH ", start + 1);
  std::istringstream section(page.substr(start, end - start));
  Names described;
  bool head = false;  // the line after .TP names the option
  for (std::string line; std::getline(section, line);) {
    if (head) {
      // \fB\-m\fR, \fB\-\-message\fR \fITEXT\fR; .BR \-f ", " \-\-force
      std::string plain = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), " ");
      plain = std::regex_replace(plain, std::regex(R"(\\-)"), "-");
      plain = std::regex_replace(plain, std::regex(R"(^\.B[RI]? )"), " ");
      const Names words = OptionWords(plain);
      described.insert(words.begin(), words.end());
    }
    head = line.starts_with(".TP");
  }
  EXPECT_EQ(described, AllTableNames());
}

// getopt's arrays come from the table: every option is known by its long
// name and its letter, and one that takes a value says what it needs.
TEST(OptionTable, EveryOptionIsTakenByBothNames) {
  for (const OptionRow& row : OptionTable()) {
    SCOPED_TRACE(row.longName);
    std::vector<std::string> names = {"--" + std::string(row.longName)};
    if (row.letter != '\0') names.push_back(std::string("-") + row.letter);
    for (const std::string& name : names) {
      const UsageError error = ParseCommandLine({name}).error;
      if (row.takesValue) {
        EXPECT_EQ(error, "glowpad: option " + name + " needs " + std::string(row.needs) +
                             "; glowpad --help lists the options");
      } else {
        EXPECT_FALSE(error.has_value() && error->find("unknown option") != std::string::npos) << *error;
      }
    }
  }
}

// The one error that names the options a run takes, against the table.
TEST(OptionTable, SendErrorNamesTheOptionsThatGoWithSend) {
  Names sendOnes;
  for (const OptionRow& row : OptionTable()) {
    if ((row.runs & kWithSend) != 0 && row.runs != kWithEveryRun && row.value != kSendOption) {
      sendOnes.insert(OptionName(row));
    }
  }
  const UsageError error = ParseCommandLine({"--send", "a.syx", "-p", "1:0", "-x"}).error;
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(sendOnes, OptionWords(error->substr(error->find("takes only"))));
}

TEST(OptionTable, HelpHasALineForEveryOption) {
  const std::string help = HelpText();
  for (const OptionRow& row : OptionTable()) {
    std::string head = row.letter != '\0' ? std::string("\n  -") + row.letter + ", --" : "\n      --";
    head += std::string(row.longName) + (row.argument.empty() ? "" : " " + std::string(row.argument));
    // The text beside it, or on the lines under a long one.
    EXPECT_TRUE(help.find(head + "  ") != std::string::npos || help.find(head + "\n ") != std::string::npos) << head;
  }
}

}  // namespace
}  // namespace glowpad
