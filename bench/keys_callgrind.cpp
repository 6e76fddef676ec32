// SPDX-License-Identifier: MIT
// A scripted session of kSessionKeys keys on the in-memory console: typing and
// editing the message, a few saves into a scratch directory, Esc y at the end.
// Run under callgrind by bench/callgrind.sh, which subtracts a --baseline run
// (the same set-up and script, but no key pressed) to get instructions per key.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "memory_console.h"
#include "screen/program_driver.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSessionKeys = 1000;
constexpr int kSaves = 5;
constexpr int kNameFieldClears = 8;  // Del at position 1: wipes "Bnn.SYX" in either mode
constexpr int kKeysPerSave = 1 + kNameFieldClears + 3 + 1 + 1;
constexpr int kQuitKeys = 2;

using glowpad::KeyCode;

KeyCode Character(char c) { return static_cast<KeyCode>(static_cast<unsigned char>(c)); }

// A fixed sequence of pseudo-random numbers, the same on every host.
class Lcg {
 public:
  std::uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }

 private:
  std::uint32_t state_ = 437;
};

// One key of message editing, mostly typing, with the editing keys mixed in.
KeyCode EditingKey(Lcg& random, std::size_t& textAt) {
  constexpr std::string_view kText = "Sphinx of black quartz, judge my vow! 0123456789 ";
  const std::uint32_t roll = random.Next() % 100;
  if (roll < 55) return Character(kText[textAt++ % kText.size()]);
  if (roll < 65) return glowpad::kKeyLeft;
  if (roll < 73) return glowpad::kKeyRight;
  if (roll < 77) return glowpad::kKeyHome;
  if (roll < 81) return glowpad::kKeyEnd;
  if (roll < 88) return glowpad::kKeyBackspace;
  if (roll < 93) return glowpad::kKeyDel;
  if (roll < 95) return glowpad::kKeyIns;
  return Character(kText[textAt++ % kText.size()]);
}

// Enter on the message, the name field cleared and "Bnn" typed, Enter, and the
// key that continues after the confirmation.
void AppendSave(std::vector<KeyCode>& keys, int number) {
  keys.push_back(glowpad::kKeyEnter);
  for (int i = 0; i < kNameFieldClears; ++i) keys.push_back(glowpad::kKeyDel);
  keys.push_back('B');
  keys.push_back(Character(static_cast<char>('0' + number / 10)));
  keys.push_back(Character(static_cast<char>('0' + number % 10)));
  keys.push_back(glowpad::kKeyEnter);
  keys.push_back(' ');
}

std::vector<KeyCode> SessionKeys() {
  constexpr int kEditingKeys = kSessionKeys - kQuitKeys - kSaves * kKeysPerSave;
  static_assert(kEditingKeys > 0);
  std::vector<KeyCode> keys;
  Lcg random;
  std::size_t textAt = 0;
  int saves = 0;
  for (int editing = 0; editing < kEditingKeys; ++editing) {
    keys.push_back(EditingKey(random, textAt));
    // Saves spread evenly through the session.
    if (saves < kSaves && (editing + 1) * (kSaves + 1) >= (saves + 1) * kEditingKeys) {
      AppendSave(keys, ++saves);
    }
  }
  keys.push_back(glowpad::kKeyEsc);
  keys.push_back('y');
  return keys;
}

int Fail(const char* what) {
  std::fprintf(stderr, "bench_keys: %s\n", what);
  return 1;
}

// The session in a scratch directory; true when it ran as scripted.
bool RunSession(const std::vector<KeyCode>& keys, bool pressKeys) {
  glowpad::MemoryConsole console;
  if (pressKeys) {
    for (KeyCode key : keys) console.PressKey(key);
  }
  glowpad::screen::ProgramState state;
  try {
    const int status = glowpad::screen::RunProgram(console, state);
    if (!pressKeys || status != 0 || console.PendingKeys() != 0) return false;
  } catch (const glowpad::ScriptExhausted&) {
    return !pressKeys;  // the baseline stops at the first key wait
  }
  int files = 0;
  for (const auto& entry : fs::directory_iterator(".")) files += entry.is_regular_file();
  return files == kSaves;
}

}  // namespace

int main(int argc, char** argv) {
  const bool baseline = argc == 2 && std::string_view(argv[1]) == "--baseline";
  if (argc > 2 || (argc == 2 && !baseline)) return Fail("usage: bench_keys [--baseline]");

  const std::vector<KeyCode> keys = SessionKeys();
  if (keys.size() != static_cast<std::size_t>(kSessionKeys)) return Fail("script has the wrong length");

  char pattern[] = "/tmp/glowpad-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return Fail("cannot make a scratch directory");
  const fs::path previous = fs::current_path();
  fs::current_path(pattern);
  const bool ran = RunSession(keys, !baseline);
  fs::current_path(previous);
  fs::remove_all(pattern);
  if (!ran) return Fail("the session did not run as scripted");

  std::printf("keys: %d\n", baseline ? 0 : kSessionKeys);
  return 0;
}
