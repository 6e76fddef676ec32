// SPDX-License-Identifier: MIT
#include "screen/live_display.h"

#include "base/cp437.h"
#include "console/screen.h"
#include "midi/midi_ports.h"

namespace glowpad::screen {

std::string StatusLine(sysex::Model model, const midi::MidiOutput* output) {
  std::string line;
  if (model != sysex::Model::kMt32) line = "Model: " + std::string(sysex::ModelName(model));
  if (output != nullptr) line += (line.empty() ? "" : "   ") + Utf8ToCp437(midi::MidiStatusText(*output));
  line.resize(kScreenColumns, ' ');
  return line;
}

LiveDisplay::LiveDisplay(Console& console, midi::MidiOutput& output, sysex::DisplaySettings settings)
    : console_(console), output_(output), pacer_(settings), model_(settings.model) {
  console_.AddBackgroundWork(*this);
  // An empty post only wakes the console, which then runs this work.
  output_.SetChangeHandler([this, &console] {
    changes_.fetch_add(1);
    console.Post({});
  });
}

LiveDisplay::~LiveDisplay() {
  // Waits for a handler that is running; none runs after this.
  output_.SetChangeHandler({});
  console_.RemoveBackgroundWork(*this);
}

void LiveDisplay::Offer(std::string_view fieldText) {
  fieldText_ = fieldText;
  Send(pacer_.OfferText(fieldText, console_.MonotonicSeconds()));
}

void LiveDisplay::Accept(std::string_view message) {
  fieldText_ = message;
  Send(pacer_.RepeatText(message, console_.MonotonicSeconds()));
}

void LiveDisplay::DrawStatusLine() { console_.DrawText(kStatusRow, 1, StatusLine(model_, &output_), 7, 0); }

void LiveDisplay::Run(double now) {
  Send(pacer_.TakeDue(now));
  const unsigned changes = changes_.load();
  if (changes == changesSeen_) return;
  changesSeen_ = changes;
  DrawStatusLine();
  // Back (perhaps after a loss too short to be shown): the device has just
  // started, or was plugged in, and shows something else.
  if (!output_.Lost() && fieldText_) Send(pacer_.RestartText(*fieldText_, now));
}

void LiveDisplay::Send(const std::optional<sysex::Bytes>& message) {
  // A lost port or a full buffer drops the message: the display only ever
  // needs the latest one, and the program goes on either way.
  if (message) output_.Send(*message);
}

void RedrawStatusLine(Console& console, const ProgramState& state) {
  if (state.liveDisplay != nullptr) {
    state.liveDisplay->DrawStatusLine();
  } else if (state.display.model != sysex::Model::kMt32) {
    console.DrawText(kStatusRow, 1, StatusLine(state.display.model, nullptr), 7, 0);
  }
}

}  // namespace glowpad::screen
