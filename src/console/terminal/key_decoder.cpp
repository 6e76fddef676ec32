#include "console/terminal/key_decoder.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "console/cp437.h"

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

// Key sequences carry only numbers: anything else (private markers such as
// '?', intermediate bytes) is a report or a command, not a key.
bool IsNumericParameters(std::string_view parameters) {
  return std::all_of(parameters.begin(), parameters.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == ';' || c == ':';
  });
}

// The first parameter; further ones (modifiers) do not change the key.
std::optional<int> FirstParameter(std::string_view parameters) {
  std::string_view first = parameters.substr(0, parameters.find_first_of(";:"));
  int value = 0;
  auto [end, error] = std::from_chars(first.data(), first.data() + first.size(), value);
  if (first.empty() || error != std::errc() || end != first.data() + first.size()) {
    return std::nullopt;
  }
  return value;
}

// The VT220 numbered keys, ESC [ n ~ (rxvt also ends them with ^ @ $).
KeyCode NumberedKey(std::optional<int> number) {
  if (!number) return kNoKey;
  switch (*number) {
    case 1: case 7: return kKeyHome;
    case 2: return kKeyIns;
    case 3: return kKeyDel;
    case 4: case 8: return kKeyEnd;
    case 5: return kKeyPgUp;
    case 6: return kKeyPgDn;
    case 11: case 12: case 13: case 14: case 15: return FunctionKey(*number - 10);
    case 17: case 18: case 19: case 20: case 21: return FunctionKey(*number - 11);
    case 23: return kKeyF11;
    case 24: return kKeyF12;
    default: return kNoKey;
  }
}

// Finals shared by CSI and SS3: cursor keys (lower case from rxvt with
// modifiers), Home, End and F1..F4.
KeyCode LetterKey(unsigned char final) {
  switch (final) {
    case 'A': case 'a': return kKeyUp;
    case 'B': case 'b': return kKeyDown;
    case 'C': case 'c': return kKeyRight;
    case 'D': case 'd': return kKeyLeft;
    case 'H': return kKeyHome;
    case 'F': return kKeyEnd;
    case 'P': case 'Q': case 'R': case 'S': return FunctionKey(final - 'P' + 1);
    default: return kNoKey;
  }
}

KeyCode CsiKey(std::string_view parameters, unsigned char final) {
  if (!IsNumericParameters(parameters)) return kNoKey;
  switch (final) {
    case '~': case '^': case '@': case '$': return NumberedKey(FirstParameter(parameters));
    default: return LetterKey(final);
  }
}

// The application keypad sends SS3 with these finals for Enter, = and * + , - . / 0..9.
KeyCode KeypadKey(unsigned char final) {
  constexpr std::string_view kKeypadCharacters = "*+,-./0123456789";  // SS3 j..y
  if (final == 'M') return kKeyEnter;
  if (final == 'X') return '=';
  if (final >= 'j' && final <= 'y') return static_cast<KeyCode>(kKeypadCharacters[final - 'j']);
  return kNoKey;
}

// Some terminals put modifiers into SS3 too (ESC O 5 A); they are ignored.
KeyCode Ss3Key(std::string_view parameters, unsigned char final) {
  if (!IsNumericParameters(parameters)) return kNoKey;
  const KeyCode key = LetterKey(final);
  return key == kNoKey ? KeypadKey(final) : key;
}

KeyCode LinuxFunctionKey(unsigned char final) {
  if (final >= 'A' && final <= 'E') return FunctionKey(final - 'A' + 1);
  return kNoKey;
}

// A usable erase character is a single-byte key other than ESC; without one
// (VERASE disabled) DEL, what most terminals send, is Backspace.
unsigned char UsableEraseCharacter(unsigned char erase) {
  return (erase == 0 || erase == kEsc || erase > kDel) ? kDel : erase;
}

}  // namespace

KeyDecoder::KeyDecoder(unsigned char eraseCharacter)
    : erase_(UsableEraseCharacter(eraseCharacter)) {}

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
  if (state_ == State::kEscape) Emit(kKeyEsc);
  ReturnToGround();
}

std::optional<double> KeyDecoder::Deadline() const {
  if (state_ == State::kGround) return std::nullopt;
  return lastByteTime_ + kEscapeTimeoutSeconds;
}

std::string KeyDecoder::TakeKey() {
  if (keys_.empty()) return {};
  const KeyCode key = keys_.front();
  keys_.pop_front();
  return KeyText(key);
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

void KeyDecoder::ProcessEscape(unsigned char byte) {
  if (byte == '[') {
    state_ = State::kCsi;
  } else if (byte == 'O') {
    state_ = State::kSs3;
  } else {
    // Esc typed before another key (ESC ESC leaves a new ESC pending).
    Emit(kKeyEsc);
    RestartWith(byte);
  }
}

void KeyDecoder::ProcessCsi(unsigned char byte) {
  if (InterruptsSequence(byte)) {
    RestartWith(byte);
  } else if (byte == '[' && sequence_.empty()) {
    state_ = State::kLinuxFunction;
  } else if (IsFinalByte(byte) || IsRxvtDollarFinal(byte)) {
    Emit(CsiKey(sequence_, byte));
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
         std::all_of(sequence_.begin(), sequence_.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

void KeyDecoder::ProcessLinuxFunction(unsigned char byte) {
  if (InterruptsSequence(byte)) {
    RestartWith(byte);
    return;
  }
  Emit(LinuxFunctionKey(byte));
  ReturnToGround();
}

void KeyDecoder::ProcessSs3(unsigned char byte) {
  if (InterruptsSequence(byte)) {
    RestartWith(byte);
  } else if (IsParameterByte(byte)) {
    CollectSequenceByte(byte);
  } else {
    Emit(Ss3Key(sequence_, byte));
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
  sequence_.clear();
}

void KeyDecoder::Emit(KeyCode key) {
  if (key != kNoKey) keys_.push_back(key);
}

}  // namespace glowpad
