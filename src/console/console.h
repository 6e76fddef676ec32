// SPDX-License-Identifier: MIT
// The PC console as the program sees it: screen, cursor, keyboard, speaker and
// clock, under the operation names the program uses. The model and the tone
// queue live here; a backend (the real terminal, or the in-memory console for
// tests) supplies keys, time, sound and drawing.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "console/sound_output.h"
#include "console/tone_queue.h"

namespace glowpad {

// Thrown out of a wait when a terminating signal (SIGTERM, SIGHUP, SIGINT,
// SIGQUIT, ...) arrived from outside: the run unwinds, the terminal is
// restored, and the signal is raised again.
struct TerminationRequest {
  int signal = 0;
};

// Work done on the program's own thread while the program waits: in WaitKey,
// Sleep and the wait before a tone is queued. A wait runs it when it starts
// and each time it wakes (a key, a signal, Post from another thread, or the
// work's own deadline), then blocks again. Between deadlines nothing runs.
class BackgroundWork {
 public:
  virtual ~BackgroundWork() = default;
  // When Run is next due, in Console::MonotonicSeconds; nullopt while it is
  // due only when woken. After Run(now) it must lie after `now` or be nullopt.
  virtual std::optional<double> Deadline() const = 0;
  // Does whatever is due at `now` (and nothing when nothing is).
  virtual void Run(double now) = 0;
};

class Console {
 public:
  explicit Console(std::unique_ptr<SoundOutput> sound);
  virtual ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Screen operations.
  void ConsoleClear() { screen_.ClearRegion(); }
  void SetTextRegion(int top, int bottom) { screen_.SetTextRegion(top, bottom); }
  void ResetTextRegion() { screen_.ResetTextRegion(); }
  void MoveCursor(std::optional<int> row, std::optional<int> column) { screen_.MoveCursor(row, column); }
  void ShowCursor(int visible) { screen_.ShowCursor(visible); }
  void SetCursorLines(int first, int last) { screen_.SetCursorLines(first, last); }
  void WriteText(std::string_view text) { screen_.WriteText(text); }
  void WriteLine(std::string_view text) { screen_.WriteLine(text); }
  void SetColors(int foreground, int background) { screen_.SetColors(foreground, background); }
  int CursorColumn() const { return screen_.CursorColumn(); }

  // Keyboard. WaitKey blocks without using the CPU until a key is there and
  // takes it.
  KeyCode WaitKey();
  // Empties the keyboard buffer.
  void DiscardKeys();

  // Speaker: frequency 37..32767 Hz or 0, duration 0..65535 clock ticks.
  void Tone(int frequency, float duration);
  // Stops the sounding tone and drops the queue (end of the run).
  void StopTones();

  // Blocks for `seconds` without using the CPU; keys stay buffered.
  void Sleep(double seconds);

  bool IsMonochromeDisplay() const { return MonochromeAdapter(); }

  // Background work, run by every wait until it is removed.
  void AddBackgroundWork(BackgroundWork& work);
  void RemoveBackgroundWork(BackgroundWork& work);
  // Any thread: the wait in progress (or else the next one) wakes, runs
  // `work` on the program's thread and then the background work. An empty
  // `work` only wakes it. Work still waiting when the console goes is dropped.
  void Post(std::function<void()> work);
  // The clock of the deadlines: monotonic seconds.
  double MonotonicSeconds() { return Now(); }

  // Standard streams, for the failure report.
  virtual bool StandardInputIsConsole() const = 0;
  virtual bool StandardOutputIsConsole() const = 0;
  // Text sent to standard output: onto the screen at the hardware cursor when
  // standard output is the console, else to the redirected stream as it is.
  void WriteStandardOutput(std::string_view text);

  // Draws the model now (the backends also do this before every wait).
  virtual void Present() = 0;

  // Writes `text` into row `row` from `column` on in the given colours, cut
  // at column 80. Unlike WriteText it leaves the cursor, the current colours
  // and the text region as they are and never scrolls: for a line drawn by
  // background work between the program's own writes. Rows outside 1..25
  // and columns outside 1..80 draw nothing.
  void DrawText(int row, int column, std::string_view text, int foreground, int background) {
    screen_.DrawText(row, column, text, foreground, background);
  }

  const Screen& screen() const { return screen_; }

 protected:
  Screen& mutableScreen() { return screen_; }

  // Backend hooks.
  virtual KeyCode TakeKey() = 0;                 // oldest key, or kNoKey when none waits
  virtual void WaitForInput() = 0;               // blocks until a key may be ready
  virtual void DropTypeahead() = 0;              // forgets every buffered key
  virtual double Now() = 0;                      // monotonic seconds
  virtual void WaitUntil(double monotonic) = 0;  // blocks until Now() >= monotonic
  virtual bool MonochromeAdapter() const { return false; }
  // False when standard output did not take the text (a full disk, a reader
  // gone); it then goes to standard error, so the failure is not silent.
  virtual bool WriteRedirectedOutput(std::string_view text) = 0;
  virtual void WriteStandardError(std::string_view text) = 0;

  // For the backends' waits: runs the posted work, then every background
  // work, and returns the earliest deadline among them.
  std::optional<double> RunBackgroundWork();
  // How Post interrupts a wait that blocks: set once the backend can be
  // woken, cleared (empty) before it no longer can. Called under a lock, so
  // `wake` must be quick and must not call back into the console.
  void SetWaker(std::function<void()> wake);
  // For a backend whose sound output needs the console to exist first.
  void SetSoundOutput(std::unique_ptr<SoundOutput> sound) { sound_ = std::move(sound); }

 private:
  Screen screen_;
  ToneQueue tones_;
  std::vector<BackgroundWork*> background_;
  std::mutex postMutex_;  // guards posted_
  std::vector<std::function<void()>> posted_;
  std::mutex wakerMutex_;  // guards waker_, held while it runs
  std::function<void()> waker_;
  // Last: its thread may Post until it is gone.
  std::unique_ptr<SoundOutput> sound_;
};

}  // namespace glowpad
