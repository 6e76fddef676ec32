// SPDX-License-Identifier: MIT
// An in-memory console for tests: scripted keys, a settable clock and recorded
// tones. The whole program runs on it. Waits run background work as the
// terminal's do, on the clock: a wait moves the clock to the next key, the
// next deadline of background work or the next scheduled action, whichever
// comes first.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/keys.h"

namespace glowpad {

// Thrown when the program waits for a key after the script ran out, so a test
// that forgot a key fails instead of hanging.
struct ScriptExhausted {};

struct RecordedTone {
  int frequency = 0;
  double seconds = 0.0;   // length
  double start = 0.0;     // when it starts sounding, on the console clock
  double queuedAt = 0.0;  // clock time when Tone queued it
  bool startsBurst = false;
};

class MemoryConsole : public Console {
 public:
  MemoryConsole();

  void PressKey(KeyCode key);
  // One key as the keyboard buffer holds it: a character, or code 0 and the
  // scan code.
  void PressKey(std::string_view keyText) { PressKey(ToKeyCode(keyText)); }
  void PressText(std::string_view text);  // one key per character
  // A key typed later: it reaches the keyboard buffer when the clock gets to
  // `clock`; waiting for a key moves the clock there.
  void PressKeyAt(double clock, KeyCode key);
  std::size_t PendingKeys() const { return keys_.size(); }
  // Runs `action` on the program's thread when a wait gets the clock to
  // `clock`, as if something outside (another thread, a device) acted then.
  void ScheduleAt(double clock, std::function<void()> action);

  // The console's clock in seconds; waits advance it.
  void SetClock(double seconds) { clock_ = seconds; }
  double Clock() const { return clock_; }

  void SetMonochrome(bool monochrome) { monochrome_ = monochrome; }
  void SetStandardInputIsConsole(bool value) { stdinIsConsole_ = value; }
  void SetStandardOutputIsConsole(bool value) { stdoutIsConsole_ = value; }

  const std::vector<RecordedTone>& Tones() const { return log_->tones; }
  void ClearTones() { log_->tones.clear(); }
  int Silences() const { return log_->silences; }
  const std::string& RedirectedOutput() const { return redirected_; }
  // Standard output refuses every write (a full disk) from now on.
  void SetRedirectedOutputFails(bool fails) { redirectedOutputFails_ = fails; }
  const std::string& StandardError() const { return standardError_; }
  int KeyWaits() const { return keyWaits_; }

  bool StandardInputIsConsole() const override { return stdinIsConsole_; }
  bool StandardOutputIsConsole() const override { return stdoutIsConsole_; }
  void Present() override {}

 protected:
  KeyCode TakeKey() override;
  void WaitForInput() override;
  void DropTypeahead() override;
  double Now() override { return clock_; }
  void WaitUntil(double monotonic) override;
  bool MonochromeAdapter() const override { return monochrome_; }
  bool WriteRedirectedOutput(std::string_view text) override {
    if (redirectedOutputFails_) return false;
    redirected_.append(text);
    return true;
  }
  void WriteStandardError(std::string_view text) override { standardError_.append(text); }

 private:
  // Moves the clock to `clock` (never back) and runs the actions due by then.
  void AdvanceClockTo(double clock);
  // The earliest of `time`, the deadline and the next scheduled action.
  std::optional<double> NextEvent(std::optional<double> time, std::optional<double> deadline) const;

  struct ToneLog {
    std::vector<RecordedTone> tones;
    int silences = 0;
  };
  class Recorder;
  explicit MemoryConsole(std::shared_ptr<ToneLog> log);

  std::shared_ptr<ToneLog> log_;  // shared with the recorder the base class owns
  struct ScriptedKey {
    double arrival;  // clock time when the key is in the buffer
    KeyCode key;
  };
  std::deque<ScriptedKey> keys_;  // in arrival order
  struct ScheduledAction {
    double clock;
    std::function<void()> action;
  };
  std::vector<ScheduledAction> actions_;  // in the order they are due
  double clock_ = 36000.0;                // 10:00:00
  bool monochrome_ = false;
  bool stdinIsConsole_ = true;
  bool stdoutIsConsole_ = true;
  std::string redirected_;
  std::string standardError_;
  bool redirectedOutputFails_ = false;
  int keyWaits_ = 0;
};

}  // namespace glowpad
