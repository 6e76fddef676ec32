// SPDX-License-Identifier: MIT
// MIDI input for the monitor: a port that other programs send to, and the
// sources connected to it. What arrives is handed over in pieces stamped
// with their time of arrival; the monitor joins them into whole events.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glowpad::midi {

// --thru done by the input itself (a JACK input forwards in its process
// callback): where to, and the least time between SysEx messages there.
struct InputThru {
  std::string port;  // "jack:NAME"
  std::chrono::microseconds interval{0};
};

// What an input that forwards itself has to say about it.
struct ThruState {
  bool forwarding = false;         // the input forwards; false: --thru is not its
  std::string name;                // the port forwarded to
  bool lost = false;               // it is gone (what comes waits while there is room)
  std::uint64_t heldBytes = 0;     // waiting to be forwarded
  std::uint64_t refusedBytes = 0;  // found no room while it waited, since the start
};

struct InputPiece {
  std::chrono::milliseconds at{0};  // since the input was opened
  std::vector<std::uint8_t> bytes;
};

class MidiInput {
 public:
  explicit MidiInput(std::string where) : where_(std::move(where)) {}
  virtual ~MidiInput() = default;
  MidiInput(const MidiInput&) = delete;
  MidiInput& operator=(const MidiInput&) = delete;

  // Where it listens, for the status row and the log: "jack:glowpad-monitor:display".
  const std::string& where() const { return where_; }
  // Moves every piece that has arrived to the end of `out`.
  virtual void Take(std::vector<InputPiece>& out) = 0;
  // Blocks until a piece may have arrived (or the source's state changed)
  // or a signal came, which give true, or `limit` has passed (false).
  virtual bool Wait(std::chrono::milliseconds limit) = 0;
  // Descriptors poll() sees readable while a piece may wait to be taken (or
  // the source's state changed); Take empties them. None: only Wait tells.
  virtual std::vector<int> ReadyDescriptors() const { return {}; }
  // Whether Interrupt works; without it a waiter keeps its waits short.
  virtual bool Interruptible() const { return false; }
  // Makes the Wait going on, or the next one, return true at once. Any
  // thread, a signal handler too (it only writes to a descriptor).
  virtual void Interrupt() {}
  // Bytes that found no room and were dropped, since the start.
  virtual std::uint64_t Dropped() const = 0;
  // The source it was told to connect is gone (it is taken again when it comes back).
  virtual bool SourceGone() const = 0;
  // The forwarding the input does itself, if any.
  virtual ThruState Thru() const { return {}; }
  // Times the system dropped events for want of room before they were read
  // (the ALSA sequencer's input pool overflowing), since the start.
  virtual std::uint64_t Overruns() const { return 0; }

 private:
  std::string where_;
};

// Opens the monitor's input. Each of `sources` is an ALSA sequencer port as
// -p takes it (subscribed to the ALSA input port) or "jack:NAME" (a JACK MIDI
// output port connected to the JACK input port); only the backends they name
// are opened. Without sources it listens on every backend there is. nullptr
// and one line saying why when there is no input to be had. With `thru`, a
// JACK input that is the only input forwards in its own callback; its Thru()
// says so. On Windows the input is the WinMM input device the one source
// names (its number or a unique beginning of its name), or device 0.
std::unique_ptr<MidiInput> OpenMidiInput(std::span<const std::string> sources, std::string* error,
                                         const InputThru* thru = nullptr);

}  // namespace glowpad::midi
