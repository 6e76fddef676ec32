// SPDX-License-Identifier: MIT
#include "sysex/sysex_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "song_bytes.h"

namespace glowpad::sysex {
namespace {

// One line per item with every field the parser fills in, so a table can
// state them literally.
std::string Describe(const StreamItem& item) {
  // An item is either a junk run or a message. Should a third alternative be added, the std::get
  // below throws for it until it gets a branch here.
  if (const auto* junk = std::get_if<JunkRun>(&item)) {
    // `end` is one past the last byte, so "0..2" covers two bytes.
    return "junk " + std::to_string(junk->start) + ".." + std::to_string(junk->end) + ": " + HexBytes(junk->head);
  }
  const auto& m = std::get<ParsedMessage>(item);
  // Both tables are indexed by the numeric value of the enumerator. Their order must follow the
  // enums, and a new enumerator needs a string here, or the index runs past the end.
  static const char* const kEndings[] = {"F7", "end of input", "next F0", "status byte"};
  static const char* const kVerdicts[] = {"not checked", "ok", "bad", "missing"};
  std::string text = "message " + std::to_string(m.start) + ".." + std::to_string(m.end) + " size " +
                     std::to_string(m.size) + " end " + kEndings[static_cast<int>(m.ending)];
  // Zero can mean "not cut" because a byte that cuts a message is F0h or another status byte,
  // never below 80h.
  if (m.cutBy != 0) text += " by " + HexBytes(std::span(&m.cutBy, 1));
  // A field is printed only when the parser filled it in. A part missing from an expected line
  // thus states that the field was left empty, as the model is when the input ends after the
  // device ID.
  if (!m.maker.empty()) text += " maker " + HexBytes(m.maker);
  // HexBytes takes a range of bytes, so the single value is viewed in place as a span of length
  // one.
  if (m.deviceId) text += " device " + HexBytes(std::span(&*m.deviceId, 1));
  if (m.model) text += " model " + HexBytes(std::span(&*m.model, 1));
  if (m.command) text += " command " + HexBytes(std::span(&*m.command, 1));
  if (m.address) text += " address " + HexBytes(*m.address);
  if (m.dataSize) text += " data " + std::to_string(*m.dataSize);
  text += std::string(" checksum ") + kVerdicts[static_cast<int>(m.checksum)];
  if (m.checksum == ChecksumVerdict::kBad) text += " expected " + HexBytes(std::span(&m.expectedChecksum, 1));
  // No expected line below contains this part, so an offset set by mistake shows up as a
  // difference.
  if (m.highByteOffset) text += " high byte at " + std::to_string(*m.highByteOffset);
  text += m.Valid() ? " valid" : " not valid";
  // The address decides this and not the validity: a message with a bad checksum or without its
  // end is still described as "not valid display".
  if (m.IsDisplayMessage()) text += " display";
  // Indexed by the value of Display(). Two values add no word; the MT-32's display text is one of
  // them, since " display" has already told it.
  static const char* const kOtherDisplays[] = {"", "", " GS text", " GS picture", " XG letters"};
  text += kOtherDisplays[static_cast<int>(m.Display())];
  return text;
}

std::vector<std::string> DescribeAll(const std::vector<StreamItem>& items) {
  std::vector<std::string> lines;
  // Comparing lines instead of items lets a failed expectation print both sides in readable form.
  for (const StreamItem& item : items) lines.push_back(Describe(item));
  return lines;
}

// `expected` holds one line per item in the order of the input, junk runs included; an empty list
// means that nothing at all is found.
struct StreamCase {
  const char* name;
  Bytes input;
  std::vector<std::string> expected;
};

// Shared by the table test and the chunking test, so a row added here is also tried at every
// split. The list is built at the first call, when a test is already running and constants such as
// kHello exist.
const std::vector<StreamCase>& StreamCases() {
  // Offsets count from the start of the whole input. The closing F7 belongs to its message, but a
  // byte that cuts one does not: with 80h at offset 9 the message is 0..9 and the junk begins at
  // 9, running up to the next F0 or the end. The data size leaves out address and checksum and is
  // known only once F7 has come. For the MT-32, 60h + 20h = 128 gives checksum 00h, and 61h + 20h
  // = 129 gives 7Fh.
  static const std::vector<StreamCase> cases = {
      {"the program's own HELLO",
       kHello,
       {"message 0..15 size 15 end F7 maker 41 device 10 model 16 command 12 address 20 00 00 data 5 checksum ok "
        "valid display"}},
      {"checksum 00 (text sum a multiple of 128)",
       {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x60, 0x00, 0xF7},
       {"message 0..11 size 11 end F7 maker 41 device 10 model 16 command 12 address 20 00 00 data 1 checksum ok "
        "valid display"}},
      {"checksum 7F",
       {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x61, 0x7F, 0xF7},
       {"message 0..11 size 11 end F7 maker 41 device 10 model 16 command 12 address 20 00 00 data 1 checksum ok "
        "valid display"}},
      {"empty text, device 11h",
       {0xF0, 0x41, 0x11, 0x16, 0x12, 0x20, 0x00, 0x00, 0x60, 0xF7},
       {"message 0..10 size 10 end F7 maker 41 device 11 model 16 command 12 address 20 00 00 data 0 checksum ok "
        "valid display"}},
      {"bad checksum",
       {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x6D, 0xF7},
       {"message 0..15 size 15 end F7 maker 41 device 10 model 16 command 12 address 20 00 00 data 5 checksum bad "
        "expected 6C not valid display"}},
      {"a checksum byte above 7Fh",
       {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x60, 0x80, 0xF7},
       {"message 0..9 size 9 end status byte by 80 maker 41 device 10 model 16 command 12 address 20 00 00 "
        "checksum not checked not valid display",
        "junk 9..11: 80 F7"}},
      {"truncated: the input ends",
       {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48},
       {"message 0..9 size 9 end end of input maker 41 device 10 model 16 command 12 address 20 00 00 checksum "
        "not checked not valid display"}},
      {"truncated inside the header",
       {0xF0, 0x41, 0x10},
       {"message 0..3 size 3 end end of input maker 41 device 10 checksum not checked not valid"}},
      {"a lone F0", {0xF0}, {"message 0..1 size 1 end end of input checksum not checked not valid"}},
      {"no F7: another message starts",
       Join({Bytes(kHello.begin(), kHello.end() - 1), kHello}),
       {"message 0..14 size 14 end next F0 by F0 maker 41 device 10 model 16 command 12 address 20 00 00 checksum "
        "not checked not valid display",
        "message 14..29 size 15 end F7 maker 41 device 10 model 16 command 12 address 20 00 00 data 5 checksum ok "
        "valid display"}},
      {"a data byte above 7Fh is a status byte that cuts the message",
       {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0xC8, 0x45, 0xF7},
       {"message 0..8 size 8 end status byte by C8 maker 41 device 10 model 16 command 12 address 20 00 00 "
        "checksum not checked not valid display",
        "junk 8..11: C8 45 F7"}},
      {"junk before, between and after",
       Join({{0x01, 0x02}, kHello, {0x03, 0xFE}, kHello, {0xF7}}),
       {"junk 0..2: 01 02",
        "message 2..17 size 15 end F7 maker 41 device 10 model 16 command 12 address 20 00 00 data 5 checksum ok "
        "valid display",
        "junk 17..19: 03 FE",
        "message 19..34 size 15 end F7 maker 41 device 10 model 16 command 12 address 20 00 00 data 5 checksum ok "
        "valid display",
        "junk 34..35: F7"}},
      {"a DT1 too short for address and checksum",
       {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0xF7},
       {"message 0..7 size 7 end F7 maker 41 device 10 model 16 command 12 checksum missing not valid"}},
      {"an RQ1 of the GS",
       {0xF0, 0x41, 0x10, 0x42, 0x11, 0x40, 0x00, 0x7F, 0x00, 0x00, 0x01, 0x40, 0xF7},
       {"message 0..13 size 13 end F7 maker 41 device 10 model 42 command 11 address 40 00 7F data 3 checksum ok "
        "valid"}},
      {"another Roland command is not checked",
       {0xF0, 0x41, 0x10, 0x16, 0x40, 0x01, 0xF7},
       {"message 0..7 size 7 end F7 maker 41 device 10 model 16 command 40 checksum not checked valid"}},
      {"a universal message",
       {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
       {"message 0..6 size 6 end F7 maker 7E checksum not checked valid"}},
      {"an extended maker ID",
       {0xF0, 0x00, 0x20, 0x29, 0x01, 0xF7},
       {"message 0..6 size 6 end F7 maker 00 20 29 checksum not checked valid"}},
      {"a GS display text and a GS dot picture",
       Join({{0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 0x41, 0x2F, 0xF7},
             {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x01, 0x00},
             Bytes(64, 0x00),
             {0x6F, 0xF7}}),
       {"message 0..11 size 11 end F7 maker 41 device 10 model 45 command 12 address 10 00 00 data 1 checksum ok "
        "valid GS text",
        "message 11..85 size 74 end F7 maker 41 device 10 model 45 command 12 address 10 01 00 data 64 checksum ok "
        "valid GS picture"}},
      {"another address of the SC-55's display is no display message",
       {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x02, 0x00, 0x41, 0x2D, 0xF7},
       {"message 0..11 size 11 end F7 maker 41 device 10 model 45 command 12 address 10 02 00 data 1 checksum ok "
        "valid"}},
      {"XG display letters: no checksum",
       {0xF0, 0x43, 0x13, 0x4C, 0x06, 0x00, 0x00, 0x48, 0x49, 0xF7},
       {"message 0..10 size 10 end F7 maker 43 device 13 model 4C address 06 00 00 data 2 checksum not checked "
        "valid XG letters"}},
      {"XG letters without any",
       {0xF0, 0x43, 0x10, 0x4C, 0x06, 0x00, 0x00, 0xF7},
       {"message 0..8 size 8 end F7 maker 43 device 10 model 4C address 06 00 00 data 0 checksum not checked "
        "valid XG letters"}},
      {"XG letters cut by the end",
       {0xF0, 0x43, 0x10, 0x4C, 0x06, 0x00, 0x00, 0x48},
       {"message 0..8 size 8 end end of input maker 43 device 10 model 4C address 06 00 00 checksum not checked "
        "not valid XG letters"}},
      {"a Yamaha message that is no parameter change",
       {0xF0, 0x43, 0x00, 0x4C, 0x00, 0x01, 0xF7},
       {"message 0..7 size 7 end F7 maker 43 device 00 model 4C checksum not checked valid"}},
      {"zero-length input", {}, {}},
  };
  return cases;
}

TEST(SysexStream, ParsesEachInputIntoTheseItems) {
  for (const StreamCase& c : StreamCases()) {
    SCOPED_TRACE(c.name);
    // Here the input is parsed in one call; this is where the literal results are fixed.
    EXPECT_EQ(DescribeAll(ParseSysexStream(c.input)), c.expected);
  }
}

// A message longer than the kept head: the checksum comes from the running
// sum over all of it, and the head and tail hold its ends.
TEST(SysexStream, LongMessageIsJudgedWholeAndKeptShort) {
  Bytes message{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00};
  message.insert(message.end(), 100, 0x01);
  message.insert(message.end(), {0x7C, 0xF7});  // 32 + 100 = 132: checksum 124
  const std::vector<StreamItem> items = ParseSysexStream(message);
  ASSERT_EQ(items.size(), 1u);
  const auto& parsed = std::get<ParsedMessage>(items[0]);
  EXPECT_EQ(parsed.checksum, ChecksumVerdict::kOk);
  // 8 bytes before the data, 100 data bytes, the checksum and F7 make 110; dataSize counts the 100
  // alone.
  EXPECT_EQ(parsed.size, 110u);
  EXPECT_EQ(parsed.dataSize, 100u);
  // The message has to stay longer than kHeadBytes, or this range would run past its end.
  EXPECT_EQ(parsed.head, Bytes(message.begin(), message.begin() + kHeadBytes));
  // The last four bytes, so the checksum and F7 can still be shown although the middle was not
  // kept.
  EXPECT_EQ(parsed.tail, (Bytes{0x01, 0x01, 0x7C, 0xF7}));

  // The byte before F7 is the checksum. The data stays as it was, so the expected value is still
  // 7Ch and the stored one is now one too low.
  message[message.size() - 2] = 0x7B;
  const std::vector<StreamItem> badItems = ParseSysexStream(message);
  // `bad` refers into badItems, which is why the vector has a name: as a temporary it would be
  // gone by the next line.
  const auto& bad = std::get<ParsedMessage>(badItems[0]);
  EXPECT_EQ(bad.checksum, ChecksumVerdict::kBad);
  EXPECT_EQ(bad.expectedChecksum, 0x7C);
}

// Fed in two pieces split at every position, or a byte at a time, the
// parser finds what it finds in the whole input.
TEST(SysexStream, ChunkingDoesNotChangeTheResult) {
  for (const StreamCase& c : StreamCases()) {
    SCOPED_TRACE(c.name);
    // The yardstick is the parser's own result for the undivided input. This test shows that
    // cutting makes no difference; whether the result is right is settled by the table test.
    const std::vector<StreamItem> whole = ParseSysexStream(c.input);
    // Both ends are included, so one of the two pieces may be empty. Zero-length input runs once,
    // with two empty pieces.
    for (std::size_t split = 0; split <= c.input.size(); ++split) {
      SysexStreamParser parser;
      parser.Feed(std::span(c.input).first(split));
      // Taking items between the pieces must hand over what is finished and leave an open message
      // in the parser. Otherwise a message across the split would be lost or reported twice.
      std::vector<StreamItem> items = parser.TakeItems();
      parser.Feed(std::span(c.input).subspan(split));
      // Without this call a message still open at the end of the input would not be reported,
      // because until then more bytes could follow.
      parser.Finish();
      for (StreamItem& item : parser.TakeItems()) items.push_back(std::move(item));
      EXPECT_EQ(items, whole) << "split at " << split;
    }
    SysexStreamParser bytewise;
    // `byte` is a new variable in each round, so the parser may not keep the span and has to copy
    // what it needs. State must also survive between single bytes, for instance inside the
    // three-byte maker ID 00 20 29.
    for (std::uint8_t byte : c.input) bytewise.Feed(std::span(&byte, 1));
    bytewise.Finish();
    EXPECT_EQ(bytewise.TakeItems(), whole);
  }
}

}  // namespace
}  // namespace glowpad::sysex
