// SPDX-License-Identifier: MIT
// One MIDI output port: complete messages go out one by one, a System
// Exclusive message whole. A port can disappear under the program (a USB cable
// pulled, the receiving program ended); from then on it is lost for good, and
// sending to it is a harmless no-op.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>

namespace glowpad::midi {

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

  // The destination's name, as the user knows it ("Munt MT-32",
  // "midi-monitor:input").
  const std::string& Name() const { return name_; }

  // True once the destination has gone. Any thread.
  bool Lost() const { return lost_.load(); }

  // `onLost` runs once when the destination goes, on whichever thread noticed
  // (a library thread, usually), or at once here if it has gone already. It
  // must be quick and thread-safe: writing a byte to a self-pipe that the
  // program's poll() watches is the intended use.
  void SetLossHandler(std::function<void()> onLost);

 protected:
  explicit MidiOutput(std::string name) : name_(std::move(name)) {}

  // Records that the destination has gone and tells the handler. Any thread;
  // only the first call has an effect.
  void MarkLost();

 private:
  const std::string name_;
  std::atomic<bool> lost_{false};
  std::mutex handlerMutex_;
  std::function<void()> onLost_;  // guarded by handlerMutex_
  bool told_ = false;             // guarded by handlerMutex_
};

}  // namespace glowpad::midi
