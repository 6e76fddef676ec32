// SPDX-License-Identifier: MIT
// Every display the monitor draws, fed the received messages in order with
// their times of arrival. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "monitor/message_kind.h"
#include "monitor/mt32_display.h"
#include "monitor/wide_displays.h"

namespace glowpad::monitor {

enum class Unit { kMt32, kSc55, kXg };

// What one System Exclusive message did.
struct Outcome {
  Recognised recognised;
  std::optional<Unit> unit;  // the display it is for, if any
  bool shown = false;        // it changed what a display shows
  std::string_view why;      // why a display message is not shown
};

class UnitDisplays {
 public:
  explicit UnitDisplays(UnitGeneration generation) : mt32_(generation) {}

  // `message` keeps its head.
  Outcome OnSysex(const sysex::ParsedMessage& message, Millis now);
  // One channel message: its status byte and data bytes.
  void OnChannelMessage(std::span<const std::uint8_t> bytes, Millis now);
  void AdvanceTo(Millis now) { mt32_.AdvanceTo(now); }
  std::optional<Millis> Deadline() const { return mt32_.Deadline(); }

  // The stream has sent a message for this unit's display.
  bool Spoken(Unit unit) const { return spoken_[static_cast<std::size_t>(unit)]; }
  const Mt32Display& mt32() const { return mt32_; }
  const WideDisplay& sc55() const { return sc55_; }
  const WideDisplay& xg() const { return xg_; }

 private:
  Outcome OnMt32(const sysex::ParsedMessage& message, Outcome outcome, Millis now);
  Outcome OnWide(const sysex::ParsedMessage& message, Outcome outcome);

  Mt32Display mt32_;
  WideDisplay sc55_;
  WideDisplay xg_;
  std::array<bool, 3> spoken_{};
};

}  // namespace glowpad::monitor
