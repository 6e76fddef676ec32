// SPDX-License-Identifier: MIT
// Sending to the device while the program runs (--port): the display follows
// the message field as it is edited, paced, the accepted message goes once
// more, and row 24 tells which port the messages go to and whether it is
// there. A port that comes back gets the field's text at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "screen/program_state.h"
#include "midi/display_pacer.h"
#include "midi/midi_output.h"

namespace glowpad::screen {

inline constexpr int kStatusRow = 24;

// Row 24 in the screen's character set, all 80 columns: "Model: <name>" for
// a model other than mt32, then with a port "MIDI: <name>" or "MIDI: <name>
// is gone"; cut at column 80.
std::string StatusLine(sysex::Model model, const midi::MidiOutput* output);

// Background work of the console for as long as it exists: it sends what the
// pacer says is due, redraws row 24 when the port goes or comes back (the
// change wakes the console from whichever thread noticed it), and sends the
// field's text again to a port that has come back.
class LiveDisplay final : public BackgroundWork {
 public:
  LiveDisplay(Console& console, midi::MidiOutput& output, sysex::DisplaySettings settings);
  ~LiveDisplay() override;
  LiveDisplay(const LiveDisplay&) = delete;
  LiveDisplay& operator=(const LiveDisplay&) = delete;

  // The message field's text changed.
  void Offer(std::string_view fieldText);
  // The message was accepted: it goes out once more.
  void Accept(std::string_view message);
  // Row 24 in normal colours; the program's cursor and colours stay.
  void DrawStatusLine();

  std::optional<double> Deadline() const override { return pacer_.Deadline(); }
  void Run(double now) override;

 private:
  void Send(const std::optional<sysex::Bytes>& message);

  Console& console_;
  midi::MidiOutput& output_;
  midi::DisplayPacer pacer_;
  const sysex::Model model_;
  std::optional<std::string> fieldText_;  // the text last offered or accepted
  std::atomic<unsigned> changes_{0};      // of the port's state, counted by its handler
  unsigned changesSeen_ = 0;
};

// Draws row 24 again after the program cleared it; nothing without a port
// for the mt32.
void RedrawStatusLine(Console& console, const ProgramState& state);

}  // namespace glowpad::screen
