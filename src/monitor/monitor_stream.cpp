// SPDX-License-Identifier: MIT
#include "monitor/monitor_stream.h"

#include <cstdio>
#include <variant>

namespace glowpad::monitor {
namespace {

// Routes each event to the displays and turns what they make of a SysEx into a log entry. A
// channel message is counted and handed on without an entry, and a system event is dropped. For a
// SysEx, the displays' outcome supplies the recognised kind, the reason added to the verdict and
// the data from which a text is logged.
bool HasText(Kind kind) { return kind == Kind::kMt32Text || kind == Kind::kSc55Text || kind == Kind::kXgLetters; }

// Adds the displays' reason to the message's own verdict. A shown message gets it as a remark and
// a valid one not shown gets "valid; not shown: ..."; a faulty one not shown keeps its verdict
// alone, which already names the fault.
std::string JudgedVerdict(const sysex::ParsedMessage& message, const Outcome& outcome) {
  std::string verdict = Verdict(message, outcome.recognised);
  if (outcome.why.empty()) return verdict;
  if (outcome.shown) return verdict + "; " + std::string(outcome.why);
  if (message.Valid()) return verdict + "; not shown: " + std::string(outcome.why);
  return verdict;
}

}  // namespace

std::string LoggedText(std::span<const std::uint8_t> data) {
  std::string text;
  for (const std::uint8_t code : data) {
    if (code >= 0x20 && code < 0x7F && code != '\\') {
      text += static_cast<char>(code);
    } else {
      // A backslash, x, two hex digits and the closing NUL.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
      text += escaped;
    }
  }
  return text;
}

std::string LogLine(const LogEntry& entry) {
  return std::to_string(entry.at.count()) + '\t' + entry.source + '\t' + entry.kind + '\t' + entry.verdict + '\t' +
         entry.text;
}

std::optional<LogEntry> MonitorStream::OnEvent(const MidiEvent& event, std::string_view source) {
  if (event.kind == EventKind::kChannel) {
    // The low four bits of the status byte are the channel, so the index stays within 0..15: 93h
    // counts for channel 3. The event must hold its status byte first, as EventJoiner delivers it.
    ++channelCounts_[event.bytes[0] & 0x0F];
    displays_.OnChannelMessage(event.bytes, event.at);
    return std::nullopt;
  }
  if (event.kind != EventKind::kSysex) return std::nullopt;
  const auto items = sysex::ParseSysexStream(event.bytes);
  // One event holds one message, so only the first item is looked at.
  if (items.empty() || !std::holds_alternative<sysex::ParsedMessage>(items[0])) return std::nullopt;
  const auto& message = std::get<sysex::ParsedMessage>(items[0]);
  const Outcome outcome = displays_.OnSysex(message, event.at);
  LogEntry entry{event.at, std::string(source), KindName(message, outcome.recognised), JudgedVerdict(message, outcome),
                 ""};
  if (HasText(outcome.recognised.kind)) entry.text = LoggedText(outcome.recognised.data);
  return entry;
}

}  // namespace glowpad::monitor
