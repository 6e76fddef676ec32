// SPDX-License-Identifier: MIT
#include "midi/thru_pacer.h"

#include <algorithm>
#include <cstring>

#include "midi/midi_output.h"

namespace glowpad::midi {

namespace {

constexpr std::uint8_t kStartOfExclusive = 0xF0;

// How far `a` lies after `b` (negative: before), on the wrapping counter.
std::int64_t Distance(FrameTime a, FrameTime b) { return static_cast<std::int32_t>(a - b); }

// The later of two frame times, on the wrapping counter.
FrameTime Later(FrameTime a, FrameTime b) { return Distance(a, b) >= 0 ? a : b; }

}  // namespace

// The ring is allocated once here, and its bound covers the headers as well as the event bytes. An
// interval of zero turns off the wire time too, not just the gap between System Exclusive
// messages.
ThruPacer::ThruPacer(std::chrono::microseconds interval, std::uint32_t sampleRate, std::size_t boundBytes)
    : intervalFrames_(FramesFor(interval, sampleRate)),
      sampleRate_(sampleRate),
      paced_(interval.count() > 0),
      ring_(boundBytes) {}

// The caller must have checked the room. A block that passes the ring's end continues at its
// start: with 16 bytes, head 10 and 3 used, 8 bytes go to 13..15 and 0..4.
void ThruPacer::Put(const void* data, std::size_t size) {
  const std::size_t at = (head_ + used_) % ring_.size();
  const std::size_t first = std::min(size, ring_.size() - at);
  std::memcpy(ring_.data() + at, data, first);
  std::memcpy(ring_.data(), static_cast<const std::uint8_t*>(data) + first, size - first);
  used_ += size;
}

void ThruPacer::Peek(std::size_t from, void* data, std::size_t size) const {
  const std::size_t at = (head_ + from) % ring_.size();
  const std::size_t first = std::min(size, ring_.size() - at);
  std::memcpy(data, ring_.data() + at, first);
  std::memcpy(static_cast<std::uint8_t*>(data) + first, ring_.data(), size - first);
}

bool ThruPacer::Offer(std::span<const std::uint8_t> event, FrameTime at) {
  // Nothing is stored for an empty event, so Drain can count on a first byte behind each header.
  if (event.empty()) return true;
  const Header header{static_cast<std::uint32_t>(event.size()), at};
  // Header and event go in together or not at all; a partial entry would make Drain read the wrong
  // bytes as the next header.
  if (ring_.size() - used_ < sizeof header + event.size()) {
    refused_ += event.size();
    return false;
  }
  Put(&header, sizeof header);
  Put(event.data(), event.size());
  return true;
}

FrameTime ThruPacer::EarliestStart(const Header& header, bool sysex) const {
  FrameTime start = header.at;
  // The port buffer takes events in the order of their offsets.
  if (lastStart_) start = Later(start, *lastStart_);
  if (!paced_) return start;
  if (lastEnd_) start = Later(start, *lastEnd_);
  // The interval runs from the end of one System Exclusive message to the start of the next; other
  // messages wait only for the wire.
  if (sysex && lastSysexEnd_) start = Later(start, *lastSysexEnd_ + intervalFrames_);
  return start;
}

void ThruPacer::Drain(FrameTime cycleStart, std::uint32_t frames, Reserve reserve, void* context) {
  // Times that no longer hold anything back are forgotten, so that no
  // distance outgrows the counter.
  if (lastStart_ && Distance(cycleStart, *lastStart_) > 0) lastStart_.reset();
  if (lastEnd_ && Distance(cycleStart, *lastEnd_) > 0) lastEnd_.reset();
  if (lastSysexEnd_ && Distance(cycleStart, *lastSysexEnd_) > static_cast<std::int64_t>(intervalFrames_))
    lastSysexEnd_.reset();
  while (used_ > 0) {
    Header header{};
    // Peeking leaves the event queued, so either return below keeps it for a later call, and
    // everything behind it waits too.
    Peek(0, &header, sizeof header);
    std::uint8_t first = 0;
    Peek(sizeof header, &first, 1);
    const bool sysex = first == kStartOfExclusive;
    // An event whose time has passed moves up to the cycle's start, so the offset is never
    // negative.
    const FrameTime start = Later(EarliestStart(header, sysex), cycleStart);
    const std::int64_t offset = Distance(start, cycleStart);
    // With a cycle of 256 frames from 5000, a start at 5300 has offset 300 and waits; in the cycle
    // from 5256 its offset is 44.
    if (offset >= frames) return;
    std::uint8_t* slot = reserve(context, static_cast<std::uint32_t>(offset), header.length);
    if (!slot) return;
    Peek(sizeof header, slot, header.length);
    head_ = (head_ + sizeof header + header.length) % ring_.size();
    used_ -= sizeof header + header.length;
    // The times change only once a slot was granted, so a refused event does not delay itself on
    // the next try.
    lastStart_ = start;
    lastEnd_ = start + FramesFor(WireTime(header.length), sampleRate_);
    if (sysex) lastSysexEnd_ = *lastEnd_;
  }
}

}  // namespace glowpad::midi
