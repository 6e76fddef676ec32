// SPDX-License-Identifier: MIT
#include "sysex/song_clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sysex/midi_file.h"

namespace glowpad::sysex {

namespace {

// Tempo changes kept; a real song has a few hundred at most, and the cap
// keeps memory bounded on any input.
constexpr std::size_t kMaxTempoPoints = 1 << 16;
constexpr double kTickTolerance = 1e-6;

}  // namespace

SongClock::SongClock(std::uint16_t division) {
  if (division & kTimeCodeDivision) {
    // The high byte is a negative two's complement number: 0xE250 gives 30 frames of 80 ticks, so
    // 2400 ticks a second.
    const int framesPerSecond = -static_cast<std::int8_t>(division >> 8);
    const double frames = framesPerSecond == 29 ? 29.97 : framesPerSecond;
    ticksPerSecond_ = frames * (division & 0xFF);
  } else {
    ticksPerQuarter_ = division;
  }
  // This point at tick 0 keeps points_ from being empty, which SetTempo, PointFor and TickAt rely
  // on.
  points_.push_back({0, 0, kDefaultTempo});
}

void SongClock::SetTempo(std::uint64_t tick, std::uint32_t microsecondsPerQuarter) {
  if (microsecondsPerQuarter == 0) return;
  TempoPoint& last = points_.back();
  if (tick < last.tick) return;
  if (tick == last.tick) {
    last.tempo = microsecondsPerQuarter;
    return;
  }
  if (points_.size() >= kMaxTempoPoints) return;
  // The old tempo held up to this tick: at 480 ticks a quarter and tempo 500000, 960 ticks add
  // 1000000 microseconds.
  const double microseconds = last.microseconds + static_cast<double>(tick - last.tick) / TicksPerMicrosecond(last);
  points_.push_back({tick, microseconds, microsecondsPerQuarter});
}

double SongClock::MicrosecondsAt(std::uint64_t tick) {
  const TempoPoint& point = PointFor(tick);
  return point.microseconds + static_cast<double>(tick - point.tick) / TicksPerMicrosecond(point);
}

std::uint64_t SongClock::TickAtOrAfter(double microseconds) const {
  std::size_t i = points_.size() - 1;
  while (i > 0 && points_[i].microseconds > microseconds) --i;
  const TempoPoint& point = points_[i];
  const double ticks = (microseconds - point.microseconds) * TicksPerMicrosecond(point);
  // Rounding errors of the arithmetic must not push a whole tick one further.
  const double whole = std::max(0.0, std::ceil(ticks - kTickTolerance));
  // A time past the last tick a song can have gives that tick: a double of
  // 2^64 or more has no value as a tick count.
  constexpr std::uint64_t kLastTick = std::numeric_limits<std::uint64_t>::max();
  if (whole >= 0x1p64) return kLastTick;
  const auto added = static_cast<std::uint64_t>(whole);
  return added > kLastTick - point.tick ? kLastTick : point.tick + added;
}

double SongClock::TicksPerMicrosecond(const TempoPoint& point) const {
  return ticksPerSecond_ > 0 ? ticksPerSecond_ / 1e6 : ticksPerQuarter_ / point.tempo;
}

const SongClock::TempoPoint& SongClock::PointFor(std::uint64_t tick) {
  while (cursor_ + 1 < points_.size() && points_[cursor_ + 1].tick <= tick) ++cursor_;
  return points_[cursor_];
}

}  // namespace glowpad::sysex
