// SPDX-License-Identifier: MIT
// Typed file names of up to 20 characters 32..254 (each fuzz byte mapped into
// that range) through the name phase's cutting and the name checks of the
// probe and the save. Every outcome must be a return to the message (nothing
// left after cutting), a failure number of the file store, the keyboard (the
// probe only), or a host path whose last part is an 8.3 name ending in ".SYX".
// The typed text in UTF-8, as a name on the disk, must match its upper-case
// form.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "store/dos_names.h"
#include "screen/name_phase.h"

namespace {

using glowpad::store::NameCheck;

constexpr std::size_t kFieldWidth = 20;
constexpr int kLowestCharacter = 32;
constexpr int kHighestCharacter = 254;
constexpr int kFailureNumbers[] = {52, 53, 54, 57, 61, 64, 67, 68, 70, 75, 76};

void Require(bool condition, const char* what, std::string_view name) {
  if (condition) return;
  std::fprintf(stderr, "fuzz_file_name: %s: \"", what);
  for (unsigned char c : name) std::fprintf(stderr, c >= 32 && c < 127 ? "%c" : "\\x%02X", c);
  std::fprintf(stderr, "\"\n");
  std::abort();
}

bool IsFailureNumber(int number) {
  return std::find(std::begin(kFailureNumbers), std::end(kFailureNumbers), number) != std::end(kFailureNumbers);
}

// Characters, not bytes: the parts are UTF-8.
std::size_t Utf8Length(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// BASE or BASE.EXT with 1..8 and 0..3 characters.
bool IsEightDotThree(std::string_view part) {
  const std::size_t dot = part.find('.');
  if (dot == std::string_view::npos) return Utf8Length(part) >= 1 && Utf8Length(part) <= 8;
  const std::string_view base = part.substr(0, dot);
  const std::string_view extension = part.substr(dot + 1);
  return Utf8Length(base) >= 1 && Utf8Length(base) <= 8 && Utf8Length(extension) <= 3 &&
         extension.find('.') == std::string_view::npos;
}

std::string Joined(const NameCheck& check) {
  std::string path = check.absolute ? "/" : "";
  for (std::size_t i = 0; i < check.parts.size(); ++i) {
    if (i > 0) path += '/';
    path += check.parts[i];
  }
  return path;
}

void CheckHostPath(const NameCheck& check, std::string_view name) {
  Require(!check.parts.empty(), "a usable name without parts", name);
  Require(check.hostPath == Joined(check), "host path is not its parts joined", name);
  for (char c : check.hostPath) {
    Require(static_cast<unsigned char>(c) >= 0x20 && c != '\\', "control or backslash in host path", name);
  }
  const std::string& last = check.parts.back();
  Require(last.size() > 4 && last.compare(last.size() - 4, 4, ".SYX") == 0, "last part does not end in .SYX", name);
  const std::string_view base = std::string_view(last).substr(0, last.size() - 4);
  Require(base.find('.') == std::string_view::npos, "dot in the last part's base name", name);
  Require(Utf8Length(base) >= 1 && Utf8Length(base) <= 8, "last part's base is not 1..8 long", name);
  for (std::size_t i = 0; i + 1 < check.parts.size(); ++i) {
    const std::string& part = check.parts[i];
    Require(part == "." || part == ".." || IsEightDotThree(part), "directory part is not 8.3", name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string typed;
  for (std::size_t i = 0; i < std::min(size, kFieldWidth); ++i) {
    typed += static_cast<char>(kLowestCharacter + data[i] % (kHighestCharacter - kLowestCharacter + 1));
  }

  Require(
      glowpad::store::SameIgnoringCase(glowpad::Cp437ToUtf8(typed), glowpad::Cp437ToUtf8(glowpad::UpperCase(typed))),
      "a name on the disk does not match its upper-case form", typed);

  const std::string cut = glowpad::screen::CutAtFirstDot(typed);
  Require(typed.compare(0, cut.size(), cut) == 0, "the cut name is no prefix of the typed one", typed);
  Require(cut.find('.') == std::string::npos, "a dot survived the cut", typed);
  if (cut.empty()) return 0;  // back to the message
  const std::string name = cut + ".SYX";

  const NameCheck probe = glowpad::store::CheckName(name, false);
  const NameCheck save = glowpad::store::CheckName(name, true);
  for (const NameCheck* check : {&probe, &save}) {
    if (check->failure != 0) {
      Require(IsFailureNumber(check->failure), "failure number outside the table", name);
    } else if (!check->keyboard) {
      CheckHostPath(*check, name);
    }
  }
  Require(!save.keyboard, "the save accepted the keyboard", name);
  if (probe.keyboard) {
    Require(save.failure == glowpad::store::kBadFileMode, "the keyboard's save is not Bad file mode", name);
  } else {
    Require(probe.failure == save.failure && probe.hostPath == save.hostPath,
            "probe and save disagree about a file name", name);
  }
  return 0;
}
