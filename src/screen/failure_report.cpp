// SPDX-License-Identifier: MIT
#include "screen/failure_report.h"

#include <array>
#include <cstdio>
#include <utility>

namespace glowpad::screen {

namespace {

constexpr std::array<std::pair<int, std::string_view>, 17> kFailureTexts{{
    {5, "Illegal function call"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {57, "Device I/O error"},
    {61, "Disk full"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
}};

// The main module's name in its eight-character field.
constexpr std::string_view kModuleField = "GLOWPAD ";
// Lets keys typed before the failure arrive, so emptying the keyboard drops
// them and only a key pressed for the prompt ends the run.
constexpr double kReportDelaySeconds = 0.1;

}  // namespace

std::string_view FailureText(int number) {
  for (const auto& [code, text] : kFailureTexts) {
    if (code == number) return text;
  }
  return "Unprintable error";
}

std::string FailureReportText(const Failure& failure) {
  char address[10];
  std::snprintf(address, sizeof address, "%04X:%04X", failure.address.segment, failure.address.offset);
  std::string report = "\r\n";
  report += FailureText(failure.number);
  report += " in line 0 of module ";
  report += kModuleField;
  report += " at address ";
  report += address;
  report += "\r\n";
  return report;
}

void WriteFailureReport(Console& console, const Failure& failure) {
  console.WriteStandardOutput(FailureReportText(failure));
  if (console.StandardInputIsConsole() && console.StandardOutputIsConsole()) {
    // The prompt shows only once the keyboard is empty, so no key pressed
    // after it is seen can be lost.
    console.Sleep(kReportDelaySeconds);
    console.DiscardKeys();
    console.WriteStandardOutput("\r\nHit any key to return to system");
    console.WaitKey();
    console.WriteStandardOutput("\r\n");
  }
}

}  // namespace glowpad::screen
