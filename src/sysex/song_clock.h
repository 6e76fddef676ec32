// SPDX-License-Identifier: MIT
// Song time of ticks: the division of a Standard MIDI File's header and the
// tempo changes of the track that holds its tempo map. Pure arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace glowpad::sysex {

class SongClock {
 public:
  // `division` as in the header: ticks per quarter note, or with its top bit
  // set, frames per second (negated) and ticks per frame.
  explicit SongClock(std::uint16_t division);

  // A tempo change at `tick` (not before the last one), fed in the order of
  // their ticks; a tempo of 0 is ignored.
  void SetTempo(std::uint64_t tick, std::uint32_t microsecondsPerQuarter);
  // Back to the start of the song, keeping the tempo map, for the next track.
  void Rewind() { cursor_ = 0; }
  // Microseconds from the start of the song to `tick` (ticks asked for in
  // increasing order since the last Rewind).
  double MicrosecondsAt(std::uint64_t tick);
  // The first tick at or after `microseconds`, by the tempo changes fed so far.
  std::uint64_t TickAtOrAfter(double microseconds) const;

 private:
  struct TempoPoint {
    std::uint64_t tick;
    double microseconds;
    std::uint32_t tempo;
  };
  double TicksPerMicrosecond(const TempoPoint& point) const;
  const TempoPoint& PointFor(std::uint64_t tick);

  double ticksPerQuarter_ = 0;  // metrical time
  double ticksPerSecond_ = 0;   // time code (tempo plays no part)
  std::vector<TempoPoint> points_;
  std::size_t cursor_ = 0;
};

}  // namespace glowpad::sysex
