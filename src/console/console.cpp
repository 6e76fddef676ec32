#include "console/console.h"

#include <cmath>

#include "console/failure.h"

namespace glowpad {

float ClockReading(double secondsSinceMidnight) {
  const double ticks = std::floor(secondsSinceMidnight * kClockTicksPerSecond);
  return static_cast<float>(std::round(ticks / kClockTicksPerSecond * 100.0) / 100.0);
}

Console::Console(std::unique_ptr<SoundOutput> sound) : sound_(std::move(sound)) {}

Console::~Console() = default;

KeyCode Console::WaitKey() {
  for (;;) {
    if (const KeyCode key = ToKeyCode(TakeKey()); key != kNoKey) return key;
    WaitForInput();
  }
}

void Console::DiscardKeys() { DropTypeahead(); }

void Console::Tone(int frequency, float duration) {
  const bool frequencyValid = frequency == 0 || (37 <= frequency && frequency <= 32767);
  const bool durationValid = duration >= 0.0f && duration <= 65535.0f;
  if (!frequencyValid || !durationValid) throw Failure{kIllegalFunctionCall, kToneAddress};

  if (duration == 0.0f) {
    StopTones();
    return;
  }
  if (duration < kShortestAudibleTicks) return;

  if (auto until = tones_.WaitBeforeQueuing(Now())) WaitUntil(*until);
  const ScheduledTone tone = tones_.Append(Now(), frequency, duration / kClockTicksPerSecond);
  if (sound_) sound_->Queue(tone);
}

void Console::StopTones() {
  tones_.Clear();
  if (sound_) sound_->Silence();
}

void Console::Sleep(double seconds) { WaitUntil(Now() + seconds); }

void Console::WriteStandardOutput(std::string_view text) {
  if (StandardOutputIsConsole()) {
    screen_.WriteTeletype(text);
    return;
  }
  // A redirected stream gets plain text with Unix line ends.
  std::string plain;
  plain.reserve(text.size());
  for (char c : text) {
    if (c != '\r') plain.push_back(c);
  }
  WriteRedirectedOutput(plain);
}

}  // namespace glowpad
