// SPDX-License-Identifier: MIT
#include "console/keys.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace glowpad {

namespace {

constexpr KeyCode kCursorKeys[] = {kKeyHome, kKeyUp,   kKeyPgUp, kKeyLeft, kKeyRight,
                                   kKeyEnd,  kKeyDown, kKeyPgDn, kKeyIns,  kKeyDel};

constexpr int kFunctionKeys = 12;

std::vector<KeyCode> AllPcExtendedKeys() {
  std::vector<KeyCode> keys(std::begin(kCursorKeys), std::end(kCursorKeys));
  for (int number = 1; number <= kFunctionKeys; ++number) keys.push_back(FunctionKey(number));
  // Ascending scan codes: descending key codes.
  std::sort(keys.begin(), keys.end(), [](KeyCode a, KeyCode b) { return a > b; });
  return keys;
}

}  // namespace

KeyCode ToKeyCode(std::string_view keyText) {
  if (keyText.empty()) return kNoKey;
  if (keyText.size() >= 2) return ExtendedKey(static_cast<unsigned char>(keyText[1]));
  return static_cast<KeyCode>(static_cast<unsigned char>(keyText[0]));
}

std::string KeyText(KeyCode key) {
  if (key == kNoKey) return {};
  if (IsExtendedKey(key)) return std::string{'\0', static_cast<char>(-key)};
  return std::string(1, static_cast<char>(key));
}

std::span<const KeyCode> PcExtendedKeys() {
  static const std::vector<KeyCode> keys = AllPcExtendedKeys();
  return keys;
}

bool IsPcKey(KeyCode key) {
  if (IsCharacterKey(key)) return key <= 255;
  const std::span<const KeyCode> keys = PcExtendedKeys();
  return std::binary_search(keys.begin(), keys.end(), key,
                            [](KeyCode a, KeyCode b) { return a > b; });
}

}  // namespace glowpad
