// SPDX-License-Identifier: MIT
// Square-wave samples for one tone on a sample stream. Pure, so the shape can
// be checked without a sound device.
#pragma once

#include <cmath>
#include <cstdint>

namespace glowpad {

// Samples a tone of `seconds` lasts at `rate`. Each tone is rounded on its own,
// so consecutive tones stay within half a sample of their nominal lengths.
inline std::uint64_t ToneSampleCount(double seconds, unsigned rate) {
  if (seconds <= 0.0) return 0;
  return static_cast<std::uint64_t>(std::llround(seconds * rate));
}

// A tone's square wave. Its first sample starts a fresh half-period with sign
// `firstSign`; the stream passes the opposite of the previous tone's last sign,
// so consecutive tones meet at an edge and no half-period is stretched.
struct SquareWave {
  int frequency = 0;
  unsigned rate = 0;
  std::int16_t amplitude = 0;
  int firstSign = 1;

  // Silence (0 Hz) and frequencies above half the rate, which cannot be
  // sampled (and would only alias into audible noise), play as zero samples.
  bool Audible() const { return frequency > 0 && 2ull * static_cast<std::uint64_t>(frequency) <= rate; }

  int SignAt(std::uint64_t index) const {
    const std::uint64_t halfPeriods = 2ull * static_cast<std::uint64_t>(frequency) * index / rate;
    return halfPeriods % 2 == 0 ? firstSign : -firstSign;
  }

  std::int16_t Sample(std::uint64_t index) const {
    if (!Audible()) return 0;
    return static_cast<std::int16_t>(SignAt(index) * amplitude);
  }

  // The first sign for the tone that follows `count` samples of this one.
  int NextFirstSign(std::uint64_t count) const {
    if (!Audible() || count == 0) return firstSign;
    return -SignAt(count - 1);
  }
};

}  // namespace glowpad
