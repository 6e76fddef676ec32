// SPDX-License-Identifier: MIT
// The resets and the 7Dh synth commands: their words, their bytes, and what
// --show calls them.
#include "sysex/control_messages.h"

#include <gtest/gtest.h>

#include <string>

#include "song_bytes.h"

namespace glowpad::sysex {
namespace {

// Checks the reset and synth command code in both directions: a typed word is parsed, the result
// is built into a message and compared as hex text, and hex text is turned back into bytes and
// named. Each test walks a table and adds the row's word or bytes to its failure output, so a
// failing row can be found. The tests share no state and can run in any order. The last one also
// feeds built resets straight into the naming code, so the two sides must agree on every reset
// kind.
TEST(ControlMessages, ResetBytesForEachKind) {
  struct Case {
    const char* word;
    std::uint8_t deviceId;
    std::string bytes;
  };
  // The byte before F7 in the mt32 and gs rows is a checksum that brings the sum of address and
  // data to a multiple of 128. For gs, 40 + 00 + 7F + 00 is 191, which leaves 63, and 128 - 63 is
  // 65, or 41h.
  const Case cases[] = {
      {"mt32", kFactoryDeviceId, "F0 41 10 16 12 7F 00 00 00 01 F7"},
      {"gs", kFactoryDeviceId, "F0 41 10 42 12 40 00 7F 00 41 F7"},
      {"gm", kFactoryDeviceId, "F0 7E 7F 09 01 F7"},
      {"gm2", kFactoryDeviceId, "F0 7E 7F 09 03 F7"},
      {"xg", kFactoryDeviceId, "F0 43 10 4C 00 00 7E 00 F7"},
      // The device ID is outside the checksum; GM goes to every device.
      {"mt32", 0x11, "F0 41 11 16 12 7F 00 00 00 01 F7"},
      {"gs", 0x00, "F0 41 00 42 12 40 00 7F 00 41 F7"},
      {"gm", 0x11, "F0 7E 7F 09 01 F7"},
      {"gm2", 0x00, "F0 7E 7F 09 03 F7"},
      {"xg", 0x13, "F0 43 13 4C 00 00 7E 00 F7"},
  };
  for (const Case& c : cases) {
    const std::optional<ResetKind> kind = ResetKindNamed(c.word);
    // This must be an ASSERT: the next line dereferences the optional, so an unknown word has to
    // end the test here.
    ASSERT_TRUE(kind) << c.word;
    // The cast to int makes the device ID print as a number; a std::uint8_t would be streamed as a
    // character.
    EXPECT_EQ(HexBytes(ResetMessage(*kind, c.deviceId)), c.bytes) << c.word << " device " << int(c.deviceId);
  }
}

TEST(ControlMessages, ResetWordsInAnyCase) {
  EXPECT_EQ(ResetKindNamed("GS"), ResetKind::kGs);
  EXPECT_EQ(ResetKindNamed("MT-32"), ResetKind::kMt32);
  EXPECT_EQ(ResetKindNamed("Gm2"), ResetKind::kGm2);
  // Matching ignores case and accepts the hyphen in MT-32, but spaces are not trimmed, so "xg " is
  // refused just like an empty word.
  for (const char* word : {"", "gm1", "sc55", "xg ", "reset"}) EXPECT_FALSE(ResetKindNamed(word)) << word;
  EXPECT_EQ(ResetKindNames(), "mt32, gs, gm, gm2 or xg");
}

TEST(ControlMessages, SynthCommandBytes) {
  // After F0 7D comes the command number, then one value byte, except for reboot, which has none.
  // A listed choice is sent as its position from 0, so romset=cm32l gives 02. SoundFont numbers
  // are read as decimal and may have leading zeros: 007 gives 07.
  const std::pair<const char*, std::string> cases[] = {
      {"reboot", "F0 7D 00 F7"},
      {"romset=old", "F0 7D 01 00 F7"},
      {"romset=new", "F0 7D 01 01 F7"},
      {"romset=cm32l", "F0 7D 01 02 F7"},
      {"soundfont=0", "F0 7D 02 00 F7"},
      {"soundfont=127", "F0 7D 02 7F F7"},
      {"soundfont=007", "F0 7D 02 07 F7"},
      {"synth=mt32", "F0 7D 03 00 F7"},
      {"synth=soundfont", "F0 7D 03 01 F7"},
      {"reversed-stereo=off", "F0 7D 04 00 F7"},
      {"reversed-stereo=on", "F0 7D 04 01 F7"},
      {"Synth=SoundFont", "F0 7D 03 01 F7"},
  };
  for (const auto& [word, bytes] : cases) {
    const SynthCommandParse parse = ParseSynthCommand(word);
    ASSERT_TRUE(parse.command) << word << ": " << parse.error;
    EXPECT_EQ(HexBytes(SynthCommandMessage(*parse.command)), bytes) << word;
  }
}

TEST(ControlMessages, WrongSynthCommandsSayWhatToGive) {
  // An unknown word gets the full list of commands, while a known word with a wrong or absent
  // value gets only its own choices. The typed text is quoted at the start in each case.
  const std::pair<const char*, std::string> cases[] = {
      {"",
       "\"\" is no synth command; give reboot, romset=old|new|cm32l, soundfont=0..127, synth=mt32|soundfont "
       "or reversed-stereo=off|on"},
      {"restart",
       "\"restart\" is no synth command; give reboot, romset=old|new|cm32l, soundfont=0..127, "
       "synth=mt32|soundfont or reversed-stereo=off|on"},
      {"reboot=1", "\"reboot=1\": reboot takes no value"},
      {"romset", "\"romset\": give romset=old|new|cm32l"},
      {"romset=cm64", "\"romset=cm64\": give romset=old|new|cm32l"},
      {"soundfont=128", "\"soundfont=128\": a SoundFont number is 0 to 127"},
      {"soundfont=-1", "\"soundfont=-1\": a SoundFont number is 0 to 127"},
      {"soundfont=", "\"soundfont=\": a SoundFont number is 0 to 127"},
      {"soundfont=1000", "\"soundfont=1000\": a SoundFont number is 0 to 127"},
      {"synth=", "\"synth=\": give synth=mt32|soundfont"},
      {"reversed-stereo=yes", "\"reversed-stereo=yes\": give reversed-stereo=off|on"},
  };
  for (const auto& [word, error] : cases) {
    const SynthCommandParse parse = ParseSynthCommand(word);
    // EXPECT rather than ASSERT, since the error text can be compared even if a command was
    // returned.
    EXPECT_FALSE(parse.command) << word;
    EXPECT_EQ(parse.error, error) << word;
  }
}

// What --show calls each, from its bytes, and what it finds wrong.
TEST(ControlMessages, NamesFromTheBytes) {
  struct Case {
    std::string bytes;
    std::string name;
    // Rows that leave this out expect the message to be named with no problem.
    std::string problem = "";
  };
  // A wrong length or value still yields a name, with the fault reported separately. Lengths count
  // F0 and F7, so F0 7D 02 F7 has 4 bytes where 5 are due, and its name ends without a number. An
  // unlisted value shows as "?" in the name and in hex in the problem. An unknown command number
  // is named as such, with no problem.
  const Case cases[] = {
      {"F0 41 10 16 12 7F 00 00 00 01 F7", "MT-32 all parameters reset"},
      {"F0 41 11 16 12 7F 00 00 00 01 F7", "MT-32 all parameters reset"},
      {"F0 41 10 42 12 40 00 7F 00 41 F7", "GS reset"},
      {"F0 7E 7F 09 01 F7", "GM System On"},
      {"F0 7E 10 09 01 F7", "GM System On"},
      {"F0 7E 7F 09 03 F7", "GM2 System On"},
      {"F0 43 10 4C 00 00 7E 00 F7", "XG System On"},
      {"F0 43 1F 4C 00 00 7E 00 F7", "XG System On"},
      {"F0 41 10 16 12 20 01 00 00 5F F7", "MT-32 display reset"},
      {"F0 7D 00 F7", "7Dh synth command: reboot"},
      {"F0 7D 01 00 F7", "7Dh synth command: switch ROM set to old MT-32"},
      {"F0 7D 01 02 F7", "7Dh synth command: switch ROM set to CM-32L"},
      {"F0 7D 02 05 F7", "7Dh synth command: switch to SoundFont number 5"},
      {"F0 7D 03 00 F7", "7Dh synth command: switch to MT-32"},
      {"F0 7D 03 01 F7", "7Dh synth command: switch to SoundFont"},
      {"F0 7D 04 01 F7", "7Dh synth command: reversed stereo on"},
      // Bad length or value.
      {"F0 41 10 42 12 40 00 7F 00 00 41 F7", "GS reset", "it has 12 bytes; the message has 11 bytes"},
      {"F0 7E 7F 09 01 00 F7", "GM System On", "it has 7 bytes; the message has 6 bytes"},
      {"F0 43 10 4C 00 00 7E F7", "XG System On", "it has 8 bytes; the message has 9 bytes"},
      {"F0 7D 00 00 F7", "7Dh synth command: reboot", "it has 5 bytes; the command has 4 bytes"},
      {"F0 7D 02 F7", "7Dh synth command: switch to SoundFont number", "it has 4 bytes; the command has 5 bytes"},
      {"F0 7D 01 03 F7", "7Dh synth command: switch ROM set to ?", "the value 03h is none of romset=old|new|cm32l"},
      {"F0 7D 04 02 F7", "7Dh synth command: reversed stereo ?", "the value 02h is none of reversed-stereo=off|on"},
      {"F0 7D 09 F7", "7Dh synth command: unknown (09h)"},
  };
  for (const Case& c : cases) {
    const std::optional<ControlName> named = NameOfControl(FromHex(c.bytes));
    ASSERT_TRUE(named) << c.bytes;
    EXPECT_EQ(named->name, c.name) << c.bytes;
    EXPECT_EQ(named->problem, c.problem) << c.bytes;
  }
  // What the words build is named without a problem.
  for (ResetKind kind : {ResetKind::kMt32, ResetKind::kGs, ResetKind::kGm, ResetKind::kGm2, ResetKind::kXg}) {
    const std::optional<ControlName> named = NameOfControl(ResetMessage(kind));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->problem, "") << named->name;
  }
  // Near misses that must get no name at all: each starts like a known message but differs in a
  // later byte. The last is the GS reset with 11 in place of 12 and a longer body.
  for (const std::string bytes : {"F0 41 10 16 12 20 00 00 48 49 4F F7", "F0 7E 7F 06 01 F7",
                                  "F0 43 10 4C 06 00 00 48 49 F7", "F0 41 10 42 11 40 00 7F 00 00 00 41 F7"}) {
    EXPECT_FALSE(NameOfControl(FromHex(bytes))) << bytes;
  }
}

}  // namespace
}  // namespace glowpad::sysex
