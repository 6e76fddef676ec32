// SPDX-License-Identifier: MIT
#include "monitor/event_joiner.h"

namespace glowpad::monitor {
namespace {

// Sorts each byte by its range into realtime, status or data, and builds up one SysEx or one short
// message at a time. A status byte ends an open SysEx and may begin a message; a data byte fills
// whatever is open, or begins a message from the running status. The state outlives each call to
// Feed, so a message may start in one piece and end in another, and it carries the time of the
// piece that ends it. Bytes of different sources therefore need a joiner each.
constexpr std::uint8_t kSysexStart = 0xF0;
constexpr std::uint8_t kSysexEnd = 0xF7;
constexpr std::uint8_t kFirstRealtime = 0xF8;

// Bytes of a message with this status byte, the status byte included.
std::size_t LengthOf(std::uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0: return 2;
    case 0xF0: break;
    default: return 3;
  }
  switch (status) {
    case 0xF1:
    case 0xF3: return 2;
    case 0xF2: return 3;
    default: return 1;  // F4, F5, F6
  }
}

}  // namespace

void EventJoiner::Feed(std::span<const std::uint8_t> piece, std::chrono::milliseconds at, std::vector<MidiEvent>& out) {
  for (const std::uint8_t byte : piece) {
    // Taken out before any state is touched, so the message around it survives: 90 3C F8 40 gives
    // F8, then 90 3C 40.
    if (byte >= kFirstRealtime) {
      out.push_back({at, EventKind::kSystem, {byte}});
    } else if (byte & 0x80) {
      Status(byte, at, out);
    } else {
      Data(byte, at, out);
    }
  }
}

void EventJoiner::Status(std::uint8_t byte, std::chrono::milliseconds at, std::vector<MidiEvent>& out) {
  if (inSysex_) {
    // A SysEx that lost bytes to the bound gets no F7, so later stages see it as cut short.
    if (byte == kSysexEnd && !sysexOverlong_) sysex_.push_back(byte);
    EndSysex(at, out);
    // An F7 is used up here; another status byte has ended the SysEx and still has its own message
    // to begin below.
    if (byte == kSysexEnd) return;
  } else if (byte == kSysexEnd) {
    return;  // an F7 without its F0
  }
  // A short message still waiting for data is dropped: in 90 3C 80, the first two bytes give no
  // event.
  message_.clear();
  if (byte == kSysexStart) {
    inSysex_ = true;
    sysex_.assign(1, byte);
    runningStatus_ = 0;
    return;
  }
  // A system common message cancels running status; a channel message sets it.
  runningStatus_ = byte < kSysexStart ? byte : 0;
  message_.push_back(byte);
  needed_ = LengthOf(byte);
  if (needed_ == 1) {
    out.push_back({at, EventKind::kSystem, message_});
    message_.clear();
  }
}

void EventJoiner::Data(std::uint8_t byte, std::chrono::milliseconds at, std::vector<MidiEvent>& out) {
  if (inSysex_) {
    if (sysex_.size() < kLongestSysex) {
      sysex_.push_back(byte);
    } else {
      sysexOverlong_ = true;
    }
    return;
  }
  if (message_.empty()) {
    if (runningStatus_ == 0) return;  // a data byte that belongs to nothing
    // Running status: after 90 3C 40, the bytes 3E 40 alone give 90 3E 40.
    message_.push_back(runningStatus_);
    needed_ = LengthOf(runningStatus_);
  }
  message_.push_back(byte);
  if (message_.size() == needed_) {
    out.push_back({at, message_[0] < kSysexStart ? EventKind::kChannel : EventKind::kSystem, message_});
    message_.clear();
  }
}

void EventJoiner::EndSysex(std::chrono::milliseconds at, std::vector<MidiEvent>& out) {
  out.push_back({at, EventKind::kSysex, std::move(sysex_)});
  // A moved-from vector has an unspecified value, so it is emptied explicitly.
  sysex_.clear();
  inSysex_ = false;
  sysexOverlong_ = false;
}

}  // namespace glowpad::monitor
