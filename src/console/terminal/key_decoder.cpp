// SPDX-License-Identifier: MIT
#include "console/terminal/key_decoder.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "base/cp437.h"

namespace glowpad {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kDel = 0x7F;
constexpr unsigned char kBackspace = 8;
constexpr std::size_t kIntroducerBytes = 2;  // ESC and '[' or 'O'

// C0 controls, DEL and bytes >= 0x80 never belong to an escape sequence.
bool InterruptsSequence(unsigned char byte) { return byte < 0x20 || byte >= kDel; }
bool IsParameterByte(unsigned char byte) { return byte >= 0x30 && byte <= 0x3F; }
bool IsFinalByte(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

// A key as the terminal names it: the plain key and the modifiers held.
struct KeyPress {
  KeyCode plain = kNoKey;
  KeyModifiers held = kNoModifiers;
};

KeyCode PcKey(KeyPress press) { return ModifiedKey(press.plain, press.held); }

// The numbers of a sequence's parameters, ESC [ 1 ; 5 C has 1 and 5 (only the
// first two matter for keys). An empty parameter is 0; sub-parameters after
// ':' are ignored.
struct Parameters {
  int count = 0;
  int first = 0;
  int second = 0;
};

bool IsNumericParameters(std::string_view parameters) {
  return std::all_of(parameters.begin(), parameters.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == ';' || c == ':'; });
}

// Key sequences carry only numbers: anything else (private markers such as
// '?', intermediate bytes) is a report or a command, not a key.
std::optional<Parameters> ParseParameters(std::string_view text) {
  Parameters parameters;
  if (!IsNumericParameters(text)) return std::nullopt;
  if (text.empty()) return parameters;
  for (std::size_t start = 0; start <= text.size(); ++parameters.count) {
    std::size_t next = text.find(';', start);
    if (next == std::string_view::npos) next = text.size();
    std::string_view parameter = text.substr(start, next - start);
    parameter = parameter.substr(0, parameter.find(':'));
    int value = 0;
    if (!parameter.empty()) {
      const char* end = parameter.data() + parameter.size();
      auto [stop, error] = std::from_chars(parameter.data(), end, value);
      if (error != std::errc() || stop != end) return std::nullopt;
    }
    if (parameters.count == 0) parameters.first = value;
    if (parameters.count == 1) parameters.second = value;
    start = next + 1;
  }
  return parameters;
}

// xterm's modifier parameter: 1 + bits for Shift 1, Alt 2, Ctrl 4, Meta 8.
KeyModifiers XtermModifiers(int parameter) {
  const int bits = parameter - 1;
  if (bits <= 0) return kNoModifiers;
  KeyModifiers held = kNoModifiers;
  if ((bits & 1) != 0) held |= kShiftHeld;
  if ((bits & 2) != 0) held |= kAltHeld;
  if ((bits & 4) != 0) held |= kCtrlHeld;
  if ((bits & ~7) != 0) held |= kOtherHeld;
  return held;
}

// The VT220 numbered keys, ESC [ n ~ (rxvt also ends them with ^ @ $).
KeyCode NumberedKey(int number) {
  switch (number) {
    case 1:
    case 7: return kKeyHome;
    case 2: return kKeyIns;
    case 3: return kKeyDel;
    case 4:
    case 8: return kKeyEnd;
    case 5: return kKeyPgUp;
    case 6: return kKeyPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return FunctionKey(number - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return FunctionKey(number - 11);
    case 23: return kKeyF11;
    case 24: return kKeyF12;
    default: return kNoKey;
  }
}

// rxvt puts the modifiers of a numbered key into its final byte.
KeyModifiers RxvtFinalModifiers(unsigned char final) {
  switch (final) {
    case '^': return kCtrlHeld;
    case '$': return kShiftHeld;
    case '@': return kCtrlHeld | kShiftHeld;
    default: return kNoModifiers;
  }
}

// Finals shared by CSI and SS3: cursor keys, Home, End and F1..F4. rxvt sends
// the cursor keys in lower case with a modifier: Shift after ESC [, Ctrl after
// ESC O (`lowerCaseHeld`).
KeyPress LetterKey(unsigned char final, KeyModifiers lowerCaseHeld) {
  switch (final) {
    case 'A': return {kKeyUp};
    case 'B': return {kKeyDown};
    case 'C': return {kKeyRight};
    case 'D': return {kKeyLeft};
    case 'a': return {kKeyUp, lowerCaseHeld};
    case 'b': return {kKeyDown, lowerCaseHeld};
    case 'c': return {kKeyRight, lowerCaseHeld};
    case 'd': return {kKeyLeft, lowerCaseHeld};
    case 'H': return {kKeyHome};
    case 'F': return {kKeyEnd};
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return {FunctionKey(final - 'P' + 1)};
    default: return {};
  }
}

// The modifiers of a lettered key: the second parameter (ESC [ 1 ; 5 C), or
// the only one in the older forms (ESC O 5 C).
KeyModifiers LetterKeyModifiers(const Parameters& parameters) {
  if (parameters.count == 0) return kNoModifiers;
  return XtermModifiers(parameters.count == 1 ? parameters.first : parameters.second);
}

KeyCode CsiKey(std::string_view text, unsigned char final, KeyModifiers prefix) {
  const std::optional<Parameters> parameters = ParseParameters(text);
  if (!parameters) return kNoKey;
  switch (final) {
    case '~':
    case '^':
    case '@':
    case '$': {
      if (parameters->count == 0) return kNoKey;
      const KeyModifiers numbered = parameters->count >= 2 ? XtermModifiers(parameters->second) : kNoModifiers;
      return PcKey({NumberedKey(parameters->first), numbered | RxvtFinalModifiers(final) | prefix});
    }
    default: {
      KeyPress press = LetterKey(final, kShiftHeld);
      press.held |= LetterKeyModifiers(*parameters) | prefix;
      return PcKey(press);
    }
  }
}

// The application keypad sends SS3 with these finals for Enter, = and
// * + , - . / 0..9. With a modifier they are no key of the PC's.
KeyCode KeypadKey(unsigned char final, KeyModifiers held) {
  constexpr std::string_view kKeypadCharacters = "*+,-./0123456789";  // SS3 j..y
  if (held != kNoModifiers) return kNoKey;
  if (final == 'M') return kKeyEnter;
  if (final == 'X') return '=';
  if (final >= 'j' && final <= 'y') return static_cast<KeyCode>(kKeypadCharacters[final - 'j']);
  return kNoKey;
}

KeyCode Ss3Key(std::string_view text, unsigned char final, KeyModifiers prefix) {
  const std::optional<Parameters> parameters = ParseParameters(text);
  if (!parameters) return kNoKey;
  const KeyModifiers held = LetterKeyModifiers(*parameters) | prefix;
  KeyPress press = LetterKey(final, kCtrlHeld);
  if (press.plain == kNoKey) return KeypadKey(final, held);
  press.held |= held;
  return PcKey(press);
}

KeyCode LinuxFunctionKey(unsigned char final, KeyModifiers prefix) {
  if (final >= 'A' && final <= 'E') return PcKey({FunctionKey(final - 'A' + 1), prefix});
  return kNoKey;
}

// A usable erase character is a single-byte key other than ESC; without one
// (VERASE disabled) DEL, what most terminals send, is Backspace.
unsigned char UsableEraseCharacter(unsigned char erase) {
  return (erase == 0 || erase == kEsc || erase > kDel) ? kDel : erase;
}

}  // namespace

KeyDecoder::KeyDecoder(unsigned char eraseCharacter) : erase_(UsableEraseCharacter(eraseCharacter)) {}

void KeyDecoder::Feed(std::string_view bytes, double now) {
  // Input left pending past its deadline is settled before the new bytes.
  Advance(now);
  if (bytes.empty()) return;
  lastByteTime_ = now;
  for (char byte : bytes) ProcessByte(static_cast<unsigned char>(byte));
}

void KeyDecoder::Advance(double now) {
  std::optional<double> deadline = Deadline();
  if (!deadline || now < *deadline) return;
  Emit(KeyAtDeadline());
  ReturnToGround();
}

// What pending input is when nothing more came in time: a lone ESC is Esc and
// ESC ESC is Alt-Esc; ESC [ and ESC O alone are what Alt-[ and Alt-O send.
// Anything else is an incomplete sequence and no key.
KeyCode KeyDecoder::KeyAtDeadline() const {
  switch (state_) {
    case State::kEscape: return altPrefix_ ? kKeyAltEsc : kKeyEsc;
    case State::kCsi: return sequence_.empty() && !altPrefix_ ? AltKey('[') : kNoKey;
    case State::kSs3: return sequence_.empty() && !altPrefix_ ? AltKey('O') : kNoKey;
    default: return kNoKey;
  }
}

std::optional<double> KeyDecoder::Deadline() const {
  if (state_ == State::kGround) return std::nullopt;
  return lastByteTime_ + kEscapeTimeoutSeconds;
}

KeyCode KeyDecoder::TakeKey() {
  if (keys_.empty()) return kNoKey;
  const KeyCode key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::ProcessByte(unsigned char byte) {
  switch (state_) {
    case State::kGround: ProcessGround(byte); break;
    case State::kEscape: ProcessEscape(byte); break;
    case State::kCsi: ProcessCsi(byte); break;
    case State::kLinuxFunction: ProcessLinuxFunction(byte); break;
    case State::kSs3: ProcessSs3(byte); break;
    case State::kOverlong: ProcessOverlong(byte); break;
    case State::kUtf8: ProcessUtf8(byte); break;
  }
}

// The key of a byte below 0x80; NUL is none (code 0 would read as the start
// of an extended key).
KeyCode KeyDecoder::SingleByteKey(unsigned char byte) const {
  if (byte == erase_ || byte == kBackspace) return kKeyBackspace;
  return static_cast<KeyCode>(byte);
}

void KeyDecoder::ProcessGround(unsigned char byte) {
  if (byte == kEsc) {
    state_ = State::kEscape;
  } else if (byte <= kDel) {
    Emit(SingleByteKey(byte));
  } else {
    StartUtf8(byte);
  }
}

// A terminal sends Alt with a key as ESC and the key's byte (Alt-y is ESC y),
// and rxvt sends Alt with a cursor key as ESC and the key's sequence.
void KeyDecoder::ProcessEscape(unsigned char byte) {
  if (byte == '[') {
    state_ = State::kCsi;
  } else if (byte == 'O') {
    state_ = State::kSs3;
  } else if (altPrefix_) {
    // ESC ESC and no sequence: Alt-Esc, and the byte is a key of its own.
    Emit(kKeyAltEsc);
    RestartWith(byte);
  } else if (byte == kEsc) {
    altPrefix_ = true;
  } else {
    // Alt with a character; one without a PC Alt form is swallowed, and so is
    // the lead byte of a UTF-8 character (its continuation bytes are dropped
    // as strays).
    ReturnToGround();
    if (byte <= kDel) Emit(AltKey(SingleByteKey(byte)));
  }
}

void KeyDecoder::ProcessCsi(unsigned char byte) {
  if (InterruptsSequence(byte)) {
    RestartWith(byte);
  } else if (byte == '[' && sequence_.empty()) {
    state_ = State::kLinuxFunction;
  } else if (IsFinalByte(byte) || IsRxvtDollarFinal(byte)) {
    Emit(CsiKey(sequence_, byte, PrefixModifiers()));
    ReturnToGround();
  } else {
    CollectSequenceByte(byte);
  }
}

// rxvt ends shifted numbered keys with '$' (ESC [ 2 $), a byte the grammar
// calls intermediate. Right after a lone number it is taken as the final:
// reports that use '$' as an intermediate have more than one parameter.
bool KeyDecoder::IsRxvtDollarFinal(unsigned char byte) const {
  return byte == '$' && !sequence_.empty() &&
         std::all_of(sequence_.begin(), sequence_.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void KeyDecoder::ProcessLinuxFunction(unsigned char byte) {
  if (InterruptsSequence(byte)) {
    RestartWith(byte);
    return;
  }
  Emit(LinuxFunctionKey(byte, PrefixModifiers()));
  ReturnToGround();
}

void KeyDecoder::ProcessSs3(unsigned char byte) {
  if (InterruptsSequence(byte)) {
    RestartWith(byte);
  } else if (IsParameterByte(byte)) {
    CollectSequenceByte(byte);
  } else {
    Emit(Ss3Key(sequence_, byte, PrefixModifiers()));
    ReturnToGround();
  }
}

void KeyDecoder::ProcessOverlong(unsigned char byte) {
  if (InterruptsSequence(byte)) {
    RestartWith(byte);
  } else if (IsFinalByte(byte)) {
    ReturnToGround();
  }
}

void KeyDecoder::CollectSequenceByte(unsigned char byte) {
  // Room must stay for ESC, the introducer, this byte and a final byte.
  if (kIntroducerBytes + sequence_.size() + 2 > kMaxSequenceBytes) {
    sequence_.clear();
    state_ = State::kOverlong;
    return;
  }
  sequence_.push_back(static_cast<char>(byte));
}

void KeyDecoder::StartUtf8(unsigned char lead) {
  // Lead bytes and the range of the first continuation byte that together
  // exclude overlong forms, surrogates and values past U+10FFFF.
  utf8Lowest_ = 0x80;
  utf8Highest_ = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    utf8Remaining_ = 1;
    utf8Value_ = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    utf8Remaining_ = 2;
    utf8Value_ = lead & 0x0F;
    if (lead == 0xE0) utf8Lowest_ = 0xA0;
    if (lead == 0xED) utf8Highest_ = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    utf8Remaining_ = 3;
    utf8Value_ = lead & 0x07;
    if (lead == 0xF0) utf8Lowest_ = 0x90;
    if (lead == 0xF4) utf8Highest_ = 0x8F;
  } else {
    return;  // a stray continuation byte or an invalid lead byte: dropped
  }
  state_ = State::kUtf8;
}

void KeyDecoder::ProcessUtf8(unsigned char byte) {
  if (byte < utf8Lowest_ || byte > utf8Highest_) {
    RestartWith(byte);
    return;
  }
  utf8Value_ = (utf8Value_ << 6) | (byte & 0x3F);
  utf8Lowest_ = 0x80;
  utf8Highest_ = 0xBF;
  if (--utf8Remaining_ > 0) return;
  ReturnToGround();
  // Characters code page 437 lacks cannot be typed.
  if (std::optional<std::uint8_t> code = UnicodeToCp437Key(utf8Value_)) {
    Emit(static_cast<KeyCode>(*code));
  }
}

void KeyDecoder::RestartWith(unsigned char byte) {
  ReturnToGround();
  ProcessGround(byte);
}

void KeyDecoder::ReturnToGround() {
  state_ = State::kGround;
  altPrefix_ = false;
  sequence_.clear();
}

void KeyDecoder::Emit(KeyCode key) {
  if (key != kNoKey) keys_.push_back(key);
}

}  // namespace glowpad
