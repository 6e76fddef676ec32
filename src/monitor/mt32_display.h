// SPDX-License-Identifier: MIT
// The MT-32's 20-character display as the unit's control program draws it,
// by its generation's rules. Pure: messages and the time come from outside.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace glowpad::monitor {

// Time since the monitor started.
using Millis = std::chrono::milliseconds;

enum class UnitGeneration {
  kFirst,   // control ROM 1.0x
  kSecond,  // control ROM 2.0x and the CM-32L
};

// "first generation (1.0x)", "second generation (2.0x, CM-32L)".
std::string_view GenerationName(UnitGeneration generation);

inline constexpr std::size_t kLcdCells = 20;
using LcdCells = std::array<std::uint8_t, kLcdCells>;

// The MT-32's parts: 1..8 on channels 2..9, the rhythm part on channel 10.
inline constexpr std::size_t kParts = 9;
inline constexpr std::size_t kRhythmPart = 8;
std::optional<std::size_t> PartOfChannel(unsigned channel);  // channel 0..15

enum class Mt32Screen { kMain, kMessage, kProgramChange, kError };

// How long the program-change screen and an error stay up.
inline constexpr Millis kProgramScreenTime{1500};
inline constexpr Millis kErrorScreenTime{1500};
// What the unit says of a message with a bad checksum.
inline constexpr std::string_view kChecksumErrorText = "Exc. Checksum Error";

class Mt32Display {
 public:
  explicit Mt32Display(UnitGeneration generation) : generation_(generation) {}

  UnitGeneration generation() const { return generation_; }

  // A display text from cell `offset` on; returns whether the unit shows it.
  bool OnText(std::span<const std::uint8_t> data, std::size_t offset, Millis now);
  // The display reset (20 01 00); returns whether the unit acts on it.
  bool OnDisplayReset(Millis now);
  void OnMasterVolume(std::uint8_t value);
  // A message for the unit with a bad checksum.
  void OnChecksumError(Millis now);
  // A note on with a velocity above 0 on a channel (0..15).
  void OnNoteOn(unsigned channel, Millis now);
  void OnNoteOff(unsigned channel);
  void OnProgramChange(unsigned channel, std::uint8_t program, Millis now);
  // Ends a timed screen whose time is up.
  void AdvanceTo(Millis now);

  Mt32Screen screen() const { return overlay_ ? overlay_->screen : underneath_; }
  // What the display shows.
  LcdCells Cells() const;
  // When the screen up now ends by itself.
  std::optional<Millis> Deadline() const;
  std::optional<std::uint8_t> masterVolume() const { return masterVolume_; }
  bool PartSounding(std::size_t part) const { return held_[part] > 0; }

 private:
  struct Overlay {
    Mt32Screen screen;
    Millis until;
    LcdCells cells;
  };
  void Cover(Mt32Screen screen, LcdCells cells, Millis now, Millis time);
  LcdCells MainCells() const;

  UnitGeneration generation_;
  Mt32Screen underneath_ = Mt32Screen::kMain;
  std::optional<Overlay> overlay_;
  LcdCells text_ = Blank();
  std::optional<std::uint8_t> masterVolume_;
  std::array<unsigned, kParts> held_{};

  static LcdCells Blank();
};

}  // namespace glowpad::monitor
