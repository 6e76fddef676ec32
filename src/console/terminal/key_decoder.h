// SPDX-License-Identifier: MIT
// Turns the bytes a terminal sends for key presses into PC keyboard-buffer
// keys: one character (code 1..255) or, for an extended key, code 0 and the
// scan code. Modified keys (Ctrl-Right, Alt-Y, Shift-F1) become the PC's own
// key for the combination, or nothing where the PC keyboard has none. Pure:
// the caller reads the terminal and passes the time in.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/keys.h"

namespace glowpad {

// A lone ESC not followed by another byte within this time is the Esc key;
// ESC and a byte within it is Alt with that byte's key.
inline constexpr double kEscapeTimeoutSeconds = 0.025;
// Longest escape sequence decoded, ESC and final byte included; longer ones
// are garbage and are swallowed without being stored.
inline constexpr std::size_t kMaxSequenceBytes = 32;

class KeyDecoder {
 public:
  // `eraseCharacter` is the terminal's VERASE: the byte its Backspace key sends.
  explicit KeyDecoder(unsigned char eraseCharacter = 127);

  // Decodes the bytes of one read() made at monotonic time `now` (seconds).
  void Feed(std::string_view bytes, double now);
  // Settles a lone ESC or partial input whose deadline has come.
  void Advance(double now);
  // When input is pending: the time at which Advance must be called.
  std::optional<double> Deadline() const;

  bool HasKey() const { return !keys_.empty(); }
  // The oldest key, or kNoKey when none waits.
  KeyCode TakeKey();

 private:
  enum class State {
    kGround,         // between keys
    kEscape,         // ESC seen (ESC ESC when altPrefix_)
    kCsi,            // ESC [ and parameter or intermediate bytes
    kLinuxFunction,  // ESC [ [ of the Linux console's F1..F5
    kSs3,            // ESC O and parameter bytes
    kOverlong,       // a sequence past kMaxSequenceBytes, swallowed up to its final byte
    kUtf8,           // inside a multi-byte UTF-8 character
  };

  void ProcessByte(unsigned char byte);
  void ProcessGround(unsigned char byte);
  void ProcessEscape(unsigned char byte);
  void ProcessCsi(unsigned char byte);
  void ProcessLinuxFunction(unsigned char byte);
  void ProcessSs3(unsigned char byte);
  void ProcessOverlong(unsigned char byte);
  void ProcessUtf8(unsigned char byte);

  KeyCode SingleByteKey(unsigned char byte) const;
  KeyCode KeyAtDeadline() const;
  KeyModifiers PrefixModifiers() const { return altPrefix_ ? kAltHeld : kNoModifiers; }
  void StartUtf8(unsigned char lead);
  void CollectSequenceByte(unsigned char byte);
  bool IsRxvtDollarFinal(unsigned char byte) const;
  // Drops the input collected so far and decodes `byte` as if nothing were pending.
  void RestartWith(unsigned char byte);
  void ReturnToGround();
  void Emit(KeyCode key);

  unsigned char erase_;
  State state_ = State::kGround;
  // An ESC came before the ESC of the pending input: Alt with the key that
  // follows, as rxvt sends Alt with a cursor key (ESC ESC [ D is Alt-Left).
  bool altPrefix_ = false;
  std::string sequence_;  // parameter and intermediate bytes after ESC [ or ESC O
  char32_t utf8Value_ = 0;
  int utf8Remaining_ = 0;
  unsigned char utf8Lowest_ = 0;  // range the next continuation byte must be in
  unsigned char utf8Highest_ = 0;
  double lastByteTime_ = 0;
  std::deque<KeyCode> keys_;
};

}  // namespace glowpad
