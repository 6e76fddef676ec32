// SPDX-License-Identifier: MIT
// Any bytes as a raw .syx file, through the stream parser and the --show
// report. Aborts when the messages and junk found do not tile the input
// exactly, when a message's fields contradict its bytes, when feeding the
// input in pieces finds anything else than feeding it whole, when the
// report's verdict is not that of the messages (of the bytes it spells, for
// hex text), or when the input written as hex text reads back otherwise.
//
// Data: [piece size][the file's bytes].
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "fuzz_checks.h"
#include "sysex/file_messages.h"
#include "sysex/hex_text.h"
#include "sysex/show_report.h"
#include "sysex/sysex_stream.h"

namespace {

using namespace glowpad::sysex;

void Require(bool condition, const char* what) { glowpad::fuzz::Require(condition, "fuzz_syx_reader", what); }

void CheckMessage(const ParsedMessage& m, std::span<const std::uint8_t> input) {
  Require(m.size == m.end - m.start, "size is not end - start");
  Require(m.head.size() == std::min<std::uint64_t>(m.size, kHeadBytes), "head is not the first bytes");
  Require(m.tail.size() == std::min<std::uint64_t>(m.size, kTailBytes), "tail is not the last bytes");
  Require(std::equal(m.head.begin(), m.head.end(), input.begin() + static_cast<std::ptrdiff_t>(m.start)),
          "head differs from the input");
  Require(std::equal(m.tail.begin(), m.tail.end(), input.begin() + static_cast<std::ptrdiff_t>(m.end - m.tail.size())),
          "tail differs from the input");
  Require(m.head[0] == kStartOfExclusive, "a message that does not start with F0");
  const bool complete = m.ending == MessageEnd::kEndOfExclusive;
  Require(complete == (m.tail.back() == kEndOfExclusive), "F7 ending and last byte disagree");
  Require(m.ending != MessageEnd::kEndOfInput || m.end == input.size(), "cut by the end before the end");
  Require(m.ending == MessageEnd::kEndOfInput || m.ending == MessageEnd::kEndOfExclusive ||
              (m.end < input.size() && input[m.end] == m.cutBy),
          "cut by a byte that is not there");
  Require(!m.highByteOffset, "a byte stream message kept a byte above 7Fh");
  // Roland: F0, four header bytes, address, checksum, F7; Yamaha: no command, no checksum.
  const std::uint64_t overhead = m.maker == Bytes{kYamaha} ? 8 : 10;
  Require(!m.dataSize || *m.dataSize + overhead == m.size, "data size does not fit the message");
  Require(m.Display() == DisplayKind::kNone || m.address, "a display message without an address");
  Require(m.checksum != ChecksumVerdict::kOk || m.expectedChecksum == m.tail[m.tail.size() - 2],
          "checksum ok but not the expected one");
}

// Every message valid (by what the report says of it) and at least one.
bool AllValid(const std::vector<StreamItem>& items) {
  bool any = false;
  for (const StreamItem& item : items) {
    if (const auto* message = std::get_if<ParsedMessage>(&item)) {
      if (!InvalidReason(*message, false).empty()) return false;
      any = true;
    }
  }
  return any;
}

// The report reads a file as hex text by its first bytes.
constexpr std::size_t kHexDecidingBytes = 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  const std::vector<StreamItem> whole = ParseSysexStream(input);

  std::uint64_t covered = 0;
  for (const StreamItem& item : whole) {
    if (const auto* message = std::get_if<ParsedMessage>(&item)) {
      Require(message->start == covered, "a gap or overlap before a message");
      CheckMessage(*message, input);
      Require(message->Valid() || !InvalidReason(*message, false).empty(), "not valid without a reason");
      covered = message->end;
    } else {
      const auto& junk = std::get<JunkRun>(item);
      Require(junk.start == covered && junk.end > junk.start, "a gap, overlap or empty junk");
      Require(junk.size == junk.end - junk.start, "junk size is not its span");
      Require(junk.head.size() == std::min<std::uint64_t>(junk.size, kJunkHeadBytes), "junk head size");
      covered = junk.end;
    }
  }
  Require(covered == input.size(), "the items do not cover the input");
  const std::string written = HexBytes(input);
  const HexTextReading hex =
      ReadHexText(std::span(reinterpret_cast<const std::uint8_t*>(written.data()), written.size()));
  Require(hex.bytes && *hex.bytes == Bytes(input.begin(), input.end()), "hex text reads back other bytes");

  SysexStreamParser parser;
  ShowReport report("fuzz.syx");
  ReportText text;
  std::vector<StreamItem> pieced;
  for (std::span<const std::uint8_t> piece : glowpad::fuzz::Pieces(input, data[0])) {
    parser.Feed(piece);
    for (StreamItem& item : parser.TakeItems()) pieced.push_back(std::move(item));
    report.Feed(piece, text);
  }
  parser.Finish();
  for (StreamItem& item : parser.TakeItems()) pieced.push_back(std::move(item));
  Require(pieced == whole, "pieces give other items than the whole");
  report.Finish(text);
  // A file that starts as a MIDI file is read as one, whatever its name.
  if (IsStandardMidiFile(input)) return 0;
  Require(!text.empty(), "an empty report");
  if (LooksLikeHexText(input.first(std::min(input.size(), kHexDecidingBytes)))) {
    const HexTextReading spelled = ReadHexText(input);
    Require(report.valid() == (spelled.bytes && AllValid(ParseSysexStream(*spelled.bytes))),
            "the report's verdict on hex text is not its messages'");
    Require(report.fault().empty() == spelled.bytes.has_value(), "a fault without hex text that is wrong");
    return 0;
  }
  Require(report.valid() == AllValid(whole), "the report's verdict is not the messages'");
  return 0;
}
