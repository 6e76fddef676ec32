// SPDX-License-Identifier: MIT
// The monitor's full screen (80 x 25, through the console only): a panel per
// display the stream has spoken to, drawn as the unit draws it, the log of
// the last SysEx messages, the channel messages counted per channel, and a
// status row saying what is listened to. Esc then Y quits.
#pragma once

#include <atomic>
#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "midi/midi_input.h"
#include "monitor/monitor_stream.h"

namespace glowpad::screen {

// Rows of the log.
inline constexpr int kMonitorLogTop = 13;
inline constexpr int kMonitorLogRows = 10;

// The screen code (code page 437) an MT-32 character code shows as: the
// unit's yen sign, arrows and broken bar where ASCII has other signs.
std::uint8_t Mt32Glyph(std::uint8_t code);

// Draws the whole screen from the stream and the latest log entries (the
// newest last; those that fit are shown).
void DrawMonitorScreen(Console& console, const monitor::MonitorStream& stream, const std::deque<monitor::LogEntry>& log,
                       const std::string& status);

// Where the screen's events come from: a song played in its time, or a port.
// Times are seconds since the screen started.
class MonitorFeed {
 public:
  virtual ~MonitorFeed() = default;
  // The source as the log names it.
  virtual const std::string& source() const = 0;
  // When an event of time `at` (a display's deadline too) is due.
  virtual double SecondsAt(monitor::Millis at) const = 0;
  // The time of the events at `elapsed` seconds.
  virtual monitor::Millis TimeAt(double elapsed) const = 0;
  // When the next event is due; nullopt when that is not known (a port
  // wakes the console when something arrives).
  virtual std::optional<double> NextDue() const = 0;
  // Appends the events due by `elapsed` to `out`.
  virtual void TakeDue(double elapsed, std::vector<monitor::MidiEvent>& out) = 0;
  // The status row's text, without "; Esc quits", in at most `width`
  // columns: long names are shortened first.
  virtual std::string Status(std::size_t width) const = 0;
};

// A song's events (in order of their times), `speed` times faster.
class SongFeed : public MonitorFeed {
 public:
  SongFeed(std::string source, const std::vector<monitor::MidiEvent>& events, unsigned speed)
      : source_(std::move(source)), events_(events), speed_(speed) {}
  const std::string& source() const override { return source_; }
  double SecondsAt(monitor::Millis at) const override;
  monitor::Millis TimeAt(double elapsed) const override;
  std::optional<double> NextDue() const override;
  void TakeDue(double elapsed, std::vector<monitor::MidiEvent>& out) override;
  std::string Status(std::size_t width) const override;

 private:
  std::string source_;
  const std::vector<monitor::MidiEvent>& events_;
  unsigned speed_;
  std::size_t next_ = 0;
};

// What arrives at a port, as it comes: a thread of its own waits on the
// input and wakes the console, whose wait then takes it.
class PortFeed : public MonitorFeed {
 public:
  // `source`: what --from named, or empty.
  PortFeed(Console& console, midi::MidiInput& input, std::string source);
  ~PortFeed() override;
  PortFeed(const PortFeed&) = delete;
  PortFeed& operator=(const PortFeed&) = delete;

  const std::string& source() const override { return logged_; }
  double SecondsAt(monitor::Millis at) const override { return static_cast<double>(at.count()) / 1000.0; }
  monitor::Millis TimeAt(double elapsed) const override { return monitor::Millis{std::llround(elapsed * 1000.0)}; }
  std::optional<double> NextDue() const override { return std::nullopt; }
  void TakeDue(double elapsed, std::vector<monitor::MidiEvent>& out) override;
  std::string Status(std::size_t width) const override;

 private:
  std::string StatusWithNames(std::size_t nameWidth, bool saysWhere) const;

  midi::MidiInput& input_;
  std::string source_;
  std::string logged_;
  monitor::EventJoiner joiner_;
  std::vector<midi::InputPiece> pieces_;
  std::atomic<bool> stopping_{false};
  std::thread waker_;
};

// `name` in at most `width` columns: its start and its end (where a port
// name says which port) around "..". Whole when it fits.
std::string ShortenedName(const std::string& name, std::size_t width);

// Shows the feed's events as they come until Esc and Y; `received` sees
// each event as it is taken. Returns the exit status.
int RunMonitorScreen(Console& console, MonitorFeed& feed, monitor::UnitGeneration generation,
                     const std::function<void(const monitor::MidiEvent&)>& received);

}  // namespace glowpad::screen
