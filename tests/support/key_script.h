// SPDX-License-Identifier: MIT
// Key scripts for tests: pieces of text (one key per character) and single
// keys, in the order they are pressed.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "memory_console.h"

namespace glowpad {

using KeyScript = std::vector<KeyCode>;

class KeyPiece {
 public:
  KeyPiece(KeyCode key) : keys_{key} {}                                    // NOLINT: implicit, for {"text", kKeyEnter}
  KeyPiece(const char* text) : KeyPiece(std::string_view(text)) {}         // NOLINT
  KeyPiece(const std::string& text) : KeyPiece(std::string_view(text)) {}  // NOLINT
  KeyPiece(std::string_view text) {                                        // NOLINT
    for (char c : text) keys_.push_back(static_cast<KeyCode>(static_cast<unsigned char>(c)));
  }
  const KeyScript& keys() const { return keys_; }

 private:
  KeyScript keys_;
};

inline KeyScript Keys(std::initializer_list<KeyPiece> pieces) {
  KeyScript keys;
  for (const KeyPiece& piece : pieces) {
    keys.insert(keys.end(), piece.keys().begin(), piece.keys().end());
  }
  return keys;
}

inline void PressKeys(MemoryConsole& console, const KeyScript& keys) {
  for (KeyCode key : keys) console.PressKey(key);
}

}  // namespace glowpad
