// SPDX-License-Identifier: MIT
// One MIDI output port: complete messages go out one by one, a System
// Exclusive message whole. A port can disappear under the program (a USB cable
// pulled, the receiving program ended); sending to it is then a harmless
// no-op. An output opened to follow the destination's return takes a port of
// the same name that appears again, and is no longer lost from then on.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace glowpad::midi {

// A MIDI cable carries 31,250 bits a second, ten bits a byte (start, eight
// data bits, stop).
inline constexpr std::uint32_t kWireBitsPerSecond = 31250;
inline constexpr std::uint32_t kWireBitsPerByte = 10;

// How long `bytes` bytes take on a MIDI cable, rounded up to microseconds:
// the next message may start no sooner.
constexpr std::chrono::microseconds WireTime(std::size_t bytes) {
  return std::chrono::microseconds(
      (static_cast<std::uint64_t>(bytes) * kWireBitsPerByte * 1000000 + kWireBitsPerSecond - 1) / kWireBitsPerSecond);
}

// How an output is to behave.
struct OutputSettings {
  // The least time between the starts of two messages at the port. An output
  // that places messages in time itself (JACK) keeps it, and the wire time of
  // each message, whatever its period; one that hands each message on at
  // once (the ALSA sequencer's direct events) leaves it to the program's
  // pacing, which is then what the port sees.
  std::chrono::microseconds spacing{0};
  // A destination that comes back under the same name (a cable plugged in
  // again, the receiving program restarted) is connected to and used again.
  bool followReturn = false;
  // The JACK client's name; empty: "glowpad". A second output of one program
  // (the monitor's --thru) takes a name of its own: JACK keys a client's
  // socket by its name.
  std::string_view jackClientName = {};
};

class MidiOutput {
 public:
  virtual ~MidiOutput() = default;
  MidiOutput(const MidiOutput&) = delete;
  MidiOutput& operator=(const MidiOutput&) = delete;

  // Hands one complete message to the port. Never blocks. False when the
  // message was dropped: the port is lost, or its buffer is full. Call from
  // one thread only.
  virtual bool Send(std::span<const std::uint8_t> message) = 0;

  // Waits until every message handed to Send has left the program, so that
  // closing the output loses none; at most `limit`. False when some still
  // wait then. An output that hands each message on within Send (the ALSA
  // sequencer's direct events) has nothing to wait for.
  virtual bool WaitUntilSent(std::chrono::milliseconds limit) {
    (void)limit;
    return true;
  }

  // How many messages have reached the port so far: taken by the system's
  // MIDI service (the ALSA sequencer, WinMM), or written into the port's
  // buffer in a JACK period. A message handed to Send may still wait in the
  // program. Any thread.
  virtual std::uint64_t Delivered() const { return delivered_.load(); }

  // The destination's name, as the user knows it ("Munt MT-32",
  // "midi-monitor:input").
  const std::string& Name() const { return name_; }

  // True while the destination is gone. Any thread.
  bool Lost() const { return lost_.load(); }

  // `onChange` runs each time Lost() changes, on whichever thread noticed (a
  // library thread, usually), and at once here if the destination has gone
  // already. It must be quick and thread-safe: writing a byte to a self-pipe
  // that the program's poll() watches is the intended use. An empty function
  // removes the handler; a handler that is running is waited for.
  void SetChangeHandler(std::function<void()> onChange);

 protected:
  explicit MidiOutput(std::string name) : name_(std::move(name)) {}

  // Records that the destination has gone, or is back, and tells the
  // handler. Any thread; a call that changes nothing has no effect.
  void MarkLost() { SetLost(true); }
  void MarkBack() { SetLost(false); }

  // One more message has reached the port.
  void CountDelivered() { delivered_.fetch_add(1); }

 private:
  void SetLost(bool lost);
  // Tells the handler when it has not heard of the state yet.
  void TellLocked();

  const std::string name_;
  std::atomic<bool> lost_{false};
  std::atomic<std::uint64_t> delivered_{0};
  std::mutex handlerMutex_;
  std::function<void()> onChange_;  // guarded by handlerMutex_
  bool toldLost_ = false;           // guarded by handlerMutex_: what the handler knows
};

}  // namespace glowpad::midi
