// SPDX-License-Identifier: MIT
// Any bytes as what a MIDI input delivers to the monitor. Aborts when the
// events joined from pieces differ from those of the whole stream, when an
// event is not well formed, when a log line holds a line end or not its five
// fields, when the MT-32's display holds a code it cannot draw, or when the
// thru queue loses, reorders or crowds an event.
//
// Data: the first byte chooses the pieces' size and the unit generation,
// the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_checks.h"
#include "monitor/event_joiner.h"
#include "monitor/monitor_stream.h"
#include "monitor/thru_queue.h"

namespace {

using namespace glowpad::monitor;
using std::chrono::milliseconds;

void Require(bool condition, const char* what) { glowpad::fuzz::Require(condition, "fuzz_monitor", what); }

void CheckEvent(const MidiEvent& event) {
  Require(!event.bytes.empty(), "an empty event");
  const std::uint8_t status = event.bytes[0];
  switch (event.kind) {
    case EventKind::kSysex:
      Require(status == 0xF0 && event.bytes.size() <= kLongestSysex, "a SysEx without its F0, or too long");
      for (std::size_t i = 1; i + 1 < event.bytes.size(); ++i) Require(event.bytes[i] < 0x80, "a status byte inside");
      break;
    case EventKind::kChannel:
      Require(status >= 0x80 && status < 0xF0, "a channel event without its status");
      Require(event.bytes.size() == ((status & 0xE0) == 0xC0 ? 2u : 3u), "a channel event of the wrong length");
      break;
    case EventKind::kSystem: Require(status >= 0xF1 && status != 0xF7, "a system event without its status"); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> stream(data + 1, size - 1);

  std::vector<MidiEvent> whole, pieced;
  EventJoiner wholeJoiner;
  wholeJoiner.Feed(stream, milliseconds{0}, whole);
  EventJoiner piecesJoiner;
  for (std::span<const std::uint8_t> piece : glowpad::fuzz::Pieces(stream, data[0])) {
    piecesJoiner.Feed(piece, milliseconds{0}, pieced);
  }
  Require(whole == pieced, "pieces give other events than the whole stream");

  MonitorStream monitorStream((data[0] & 0x80) ? UnitGeneration::kFirst : UnitGeneration::kSecond);
  ThruQueue thru(milliseconds{40});
  std::vector<glowpad::sysex::Bytes> offered, taken;
  long long now = 0;
  for (MidiEvent& event : whole) {
    CheckEvent(event);
    event.at = milliseconds{now += 7};
    if (auto entry = monitorStream.OnEvent(event, "in")) {
      const std::string line = LogLine(*entry);
      Require(line.find('\n') == std::string::npos && line.find('\r') == std::string::npos, "a line end in a line");
      std::size_t tabs = 0;
      for (char c : line) tabs += c == '\t';
      Require(tabs == 4, "a log line without its five fields");
    }
    for (std::uint8_t code : monitorStream.displays().mt32().Cells()) {
      Require(code >= 0x20 && code <= 0x7F, "an MT-32 cell the unit cannot draw");
    }
    if (thru.Fits(event.bytes.size())) {
      thru.Offer(event.bytes);
      offered.push_back(event.bytes);
    }
    std::vector<glowpad::sysex::Bytes> out;
    thru.TakeDue(std::chrono::duration_cast<Micros>(milliseconds{now}), out);
    for (auto& e : out) taken.push_back(std::move(e));
  }
  while (auto due = thru.Deadline()) {
    std::vector<glowpad::sysex::Bytes> out;
    thru.TakeDue(*due, out);
    Require(!out.empty(), "nothing goes at the thru queue's deadline");
    for (auto& e : out) taken.push_back(std::move(e));
  }
  Require(taken == offered, "the thru queue lost or reordered an event");
  return 0;
}
