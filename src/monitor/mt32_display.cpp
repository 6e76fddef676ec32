// SPDX-License-Identifier: MIT
#include "monitor/mt32_display.h"

#include <algorithm>
#include <string>

namespace glowpad::monitor {
namespace {

// Keeps a lasting screen, main or message, and at most one timed overlay that hides it. Changes to
// the lasting screen can happen under the overlay and appear once it ends. Handlers that take a
// time drop an expired overlay before applying the generation's rules, so times should not run
// backwards. Cells and Deadline do not check the time, so AdvanceTo must be called before them.
constexpr std::uint8_t kBlank = 0x20;
constexpr unsigned kFirstPartChannel = 1;
constexpr unsigned kRhythmChannel = 9;

bool Drawable(std::uint8_t code) { return code >= 0x20 && code <= 0x7F; }

// Pads a short text with blanks and cuts a long one at 20 cells, so callers need not measure.
LcdCells CellsOf(std::string_view text) {
  LcdCells cells;
  cells.fill(kBlank);
  std::copy_n(text.begin(), std::min(text.size(), cells.size()), cells.begin());
  return cells;
}

}  // namespace

std::string_view GenerationName(UnitGeneration generation) {
  return generation == UnitGeneration::kFirst ? "first generation (1.0x)" : "second generation (2.0x, CM-32L)";
}

// Channels count from 0 here: 1 gives part 0, 8 gives part 7 and 9 the rhythm part, while 0 and
// 10..15 have none.
std::optional<std::size_t> PartOfChannel(unsigned channel) {
  if (channel == kRhythmChannel) return kRhythmPart;
  if (channel >= kFirstPartChannel && channel < kFirstPartChannel + kRhythmPart) return channel - kFirstPartChannel;
  return std::nullopt;
}

LcdCells Mt32Display::Blank() { return CellsOf(""); }

bool Mt32Display::OnText(std::span<const std::uint8_t> data, std::size_t offset, Millis now) {
  AdvanceTo(now);
  if (generation_ == UnitGeneration::kFirst) {
    // The whole display is written: what the message leaves out is blank.
    if (overlay_) return false;
    text_ = Blank();
    for (std::size_t i = 0; i < data.size() && offset + i < kLcdCells; ++i) {
      text_[offset + i] = Drawable(data[i]) ? data[i] : kBlank;
    }
  } else {
    // Only the cells sent are written, up to a 00h.
    for (std::size_t i = 0; i < data.size() && offset + i < kLcdCells; ++i) {
      // The cells after the 00h keep what they held: 41 42 00 43 changes two cells only.
      if (data[i] == 0x00) break;
      text_[offset + i] = Drawable(data[i]) ? data[i] : kBlank;
    }
    // A text ends a timed screen at once here, whereas the first generation refuses the text while
    // one is up.
    overlay_.reset();
  }
  underneath_ = Mt32Screen::kMessage;
  return true;
}

bool Mt32Display::OnDisplayReset(Millis now) {
  AdvanceTo(now);
  if (generation_ == UnitGeneration::kFirst) return false;
  // Both layers must go: with the overlay left, the main screen would stay hidden until its time
  // was up.
  overlay_.reset();
  underneath_ = Mt32Screen::kMain;
  return true;
}

void Mt32Display::OnMasterVolume(std::uint8_t value) { masterVolume_ = value; }

void Mt32Display::OnChecksumError(Millis now) {
  AdvanceTo(now);
  Cover(Mt32Screen::kError, CellsOf(kChecksumErrorText), now, kErrorScreenTime);
}

void Mt32Display::OnNoteOn(unsigned channel, Millis now) {
  AdvanceTo(now);
  const auto part = PartOfChannel(channel);
  if (!part) return;
  // A count and not a flag, because a part may hold several notes and sounds until the last is
  // released.
  ++held_[*part];
  // Only the lasting screen changes, so a timed screen stays up for the rest of its time.
  if (generation_ == UnitGeneration::kFirst) underneath_ = Mt32Screen::kMain;
}

void Mt32Display::OnNoteOff(unsigned channel) {
  const auto part = PartOfChannel(channel);
  // A note off without its note on is ignored; the unsigned count would otherwise wrap and the
  // part would seem to sound on.
  if (part && held_[*part] > 0) --held_[*part];
}

void Mt32Display::OnProgramChange(unsigned channel, std::uint8_t program, Millis now) {
  AdvanceTo(now);
  const auto part = PartOfChannel(channel);
  if (!part || *part == kRhythmPart) return;
  // The second generation keeps a display text up.
  if (generation_ == UnitGeneration::kSecond && underneath_ == Mt32Screen::kMessage) return;
  // In the first generation this also gives up a display text: when the program screen ends, the
  // main screen follows.
  underneath_ = Mt32Screen::kMain;
  // Parts and programs are shown from 1. The longest text, "Part 8 Program 128", takes 18 of the
  // 20 cells.
  const std::string text = "Part " + std::to_string(*part + 1) + " Program " + std::to_string(program + 1);
  Cover(Mt32Screen::kProgramChange, CellsOf(text), now, kProgramScreenTime);
}

void Mt32Display::AdvanceTo(Millis now) {
  // The end time itself is already over: a screen put up at 1000 for 1500 ms still shows at 2499
  // and is gone at 2500.
  if (overlay_ && now >= overlay_->until) overlay_.reset();
}

LcdCells Mt32Display::Cells() const {
  if (overlay_) return overlay_->cells;
  return underneath_ == Mt32Screen::kMessage ? text_ : MainCells();
}

std::optional<Millis> Mt32Display::Deadline() const {
  if (!overlay_) return std::nullopt;
  return overlay_->until;
}

void Mt32Display::Cover(Mt32Screen screen, LcdCells cells, Millis now, Millis time) {
  // Replaces a timed screen already up, and the time starts afresh; the older screen does not come
  // back.
  overlay_ = Overlay{screen, now + time, cells};
}

// The part row and the master volume, as far as the stream has told them.
LcdCells Mt32Display::MainCells() const {
  std::string text = "12345678R VOL:";
  // Dashes stand until a volume has been received. With three digits the line takes 17 cells, so
  // it is never cut.
  text += masterVolume_ ? std::to_string(*masterVolume_) : "---";
  return CellsOf(text);
}

}  // namespace glowpad::monitor
