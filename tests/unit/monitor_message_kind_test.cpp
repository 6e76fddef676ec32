// SPDX-License-Identifier: MIT
#include "monitor/message_kind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sysex/display_message.h"

namespace glowpad::monitor {
namespace {

using sysex::Bytes;

// Checks how single SysEx messages are classified, named and judged, from literal bytes in a
// table. Each entry goes through ParseSysexStream; Recognise then gives a kind and an offset, and
// KindName and Verdict turn message and result into the words the monitor prints. Kind, name and
// verdict are compared apart, because a damaged message can still be recognised for what it is.
struct NameCase {
  Bytes bytes;
  Kind kind;
  std::size_t offset;
  std::string name;
  std::string verdict;
};

// Text offsets come from the last address byte: 20 00 05 gives 5, and XG address 06 00 03 gives 3.
// The first text's address and data add up to 404, which is 20 beyond a multiple of 128, so its
// checksum is 128 - 20 = 108, or 6Ch. The entry ending in 6Dh must therefore name 6Ch as expected.
// Byte counts of unknown messages include F0 and F7.
TEST(MonitorMessageKindTest, NamesAndJudgesEveryKindFromLiteralBytes) {
  // clang-format off
  const std::vector<NameCase> cases = {
      {{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x6C, 0xF7},
       Kind::kMt32Text, 0, "MT-32 display text", "valid"},
      {{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x05, 0x48, 0x49, 0x4A, 0xF7},
       Kind::kMt32Text, 5, "MT-32 display text", "valid"},
      {{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x6D, 0xF7},
       Kind::kMt32Text, 0, "MT-32 display text", "bad checksum (expected 6Ch)"},
      {{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x01, 0x00, 0x00, 0x5F, 0xF7},
       Kind::kMt32DisplayReset, 0, "MT-32 display reset", "valid"},
      {{0xF0, 0x41, 0x10, 0x16, 0x12, 0x10, 0x00, 0x16, 0x50, 0x0A, 0xF7},
       Kind::kMt32MasterVolume, 0, "Roland DT1 to 10 00 16, 1 byte", "valid"},
      {{0xF0, 0x41, 0x10, 0x16, 0x12, 0x7F, 0x00, 0x00, 0x00, 0x01, 0xF7},
       Kind::kControl, 0, "MT-32 all parameters reset", "valid"},
      {{0xF0, 0x41, 0x10, 0x16, 0x12, 0x03, 0x00, 0x04, 0x01, 0x02, 0x76, 0xF7},
       Kind::kOther, 0, "Roland DT1 to 03 00 04, 2 bytes", "valid"},
      {{0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 0x48, 0x49, 0x5F, 0xF7},
       Kind::kSc55Text, 0, "SC-55 display text", "valid"},
      {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7},
       Kind::kControl, 0, "GS reset", "valid"},
      {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, Kind::kControl, 0, "GM System On", "valid"},
      {{0xF0, 0x7E, 0x7F, 0x09, 0x03, 0xF7}, Kind::kControl, 0, "GM2 System On", "valid"},
      {{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}, Kind::kControl, 0, "XG System On", "valid"},
      {{0xF0, 0x43, 0x10, 0x4C, 0x06, 0x00, 0x03, 0x48, 0x49, 0xF7}, Kind::kXgLetters, 3, "XG display letters",
       "valid"},
      {{0xF0, 0x7D, 0x01, 0x01, 0xF7}, Kind::kControl, 0, "7Dh synth command: switch ROM set to new MT-32", "valid"},
      {{0xF0, 0x7D, 0x01, 0x09, 0xF7}, Kind::kControl, 0, "7Dh synth command: switch ROM set to ?",
       "not valid: the value 09h is none of romset=old|new|cm32l"},
      {{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48}, Kind::kMt32Text, 0, "MT-32 display text",
       "cut short"},
      {{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x90}, Kind::kMt32Text, 0, "MT-32 display text",
       "cut short by status byte 90h"},
      {{0xF0, 0x41, 0x10, 0x16, 0x12, 0xF7}, Kind::kOther, 0, "SysEx of maker 41, 6 bytes",
       "too short for address and checksum"},
      {{0xF0, 0xF7}, Kind::kOther, 0, "SysEx without a maker, 2 bytes", "valid"},
  };
  // clang-format on
  for (const NameCase& c : cases) {
    const auto items = sysex::ParseSysexStream(c.bytes);
    // Stops the test before items[0] is read from an empty result.
    ASSERT_FALSE(items.empty()) << sysex::HexBytes(c.bytes);
    // Only the first item counts: in the entry cut by 90h, that status byte is no part of the
    // message. std::get throws if the item is not a SysEx message.
    const auto& message = std::get<sysex::ParsedMessage>(items[0]);
    // The result is passed on to KindName and Verdict together with the message it came from, so
    // both must belong to the same entry.
    const Recognised recognised = Recognise(message);
    EXPECT_EQ(recognised.kind, c.kind) << sysex::HexBytes(c.bytes);
    EXPECT_EQ(recognised.offset, c.offset) << sysex::HexBytes(c.bytes);
    EXPECT_EQ(KindName(message, recognised), c.name) << sysex::HexBytes(c.bytes);
    EXPECT_EQ(Verdict(message, recognised), c.verdict) << sysex::HexBytes(c.bytes);
  }
}

}  // namespace
}  // namespace glowpad::monitor
