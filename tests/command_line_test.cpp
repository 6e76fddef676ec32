/*
 * Pins down what HandleCommandLine returns: no outcome for an empty argument list, otherwise an
 * exit status with the exact text for standard output and standard error. Both streams are
 * compared in full or by prefix, so text sent to the wrong one fails the test.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glowpad {
namespace {

TEST(CommandLine, NoArgumentsRunsTheProgram) {
  EXPECT_FALSE(HandleCommandLine({}).has_value());
}

TEST(CommandLine, HelpAndVersionPrintToStandardOutput) {
  const auto help = HandleCommandLine({"--help"});
  ASSERT_TRUE(help.has_value());
  EXPECT_EQ(help->exitStatus, 0);
  // A reverse search limited to position 0 can match only at the very start, so the help text has
  // to open with the usage line.
  EXPECT_EQ(help->standardOutput.rfind(std::string(kUsageLine) + "\n", 0), 0u);
  EXPECT_NE(help->standardOutput.find("NAME.SYX"), std::string::npos);
  EXPECT_EQ(help->standardError, "");

  const auto version = HandleCommandLine({"--version"});
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->exitStatus, 0);
  EXPECT_EQ(version->standardOutput, "glowpad " GLOWPAD_VERSION "\n");
  EXPECT_EQ(version->standardError, "");
}

// Every argument list but the two above is a usage error: nothing on standard
// output, the usage line on standard error, status 2.
TEST(CommandLine, AnythingElseIsAUsageError) {
  const std::vector<std::vector<std::string>> cases = {
      {"-h"},     {"--HELP"},           {"help"},      {""},
      {"-v"},     {"--help", "--help"}, {"--version", "--help"},
      {"--help", "extra"},              {"SONG.SYX"},  {"--versions"},
  };
  for (const auto& arguments : cases) {
    std::string shown;
    for (const auto& argument : arguments) shown += "'" + argument + "' ";
    // The quotes keep the empty argument visible in the trace, as ''.
    SCOPED_TRACE(shown);
    const auto outcome = HandleCommandLine(arguments);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->exitStatus, 2);
    EXPECT_EQ(outcome->standardOutput, "");
    EXPECT_EQ(outcome->standardError, std::string(kUsageLine) + "\n");
  }
}

}  // namespace
}  // namespace glowpad
