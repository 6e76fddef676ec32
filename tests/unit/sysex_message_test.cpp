// SPDX-License-Identifier: MIT
// The display message built from a text: frame, text, Roland checksum and end
// of exclusive, byte for byte.
#include "sysex/display_message.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "song_bytes.h"

namespace glowpad::sysex {
namespace {

// " 20" n times: the padding of a text.
std::string Blanks(std::size_t n) {
  std::string blanks;
  // The blank stands before the code, so the result can follow a hex byte directly: Blanks(2) is "
  // 20 20" and Blanks(0) is empty.
  for (std::size_t i = 0; i < n; ++i) blanks += " 20";
  return blanks;
}

// `bytes` is compared twice, once parsed by FromHex and once literally with hex(). A row therefore
// has to be written just as hex() prints it: upper-case pairs with one blank between them and none
// at the ends.
struct MessageCase {
  const char* what;
  std::string text;
  DisplaySettings settings;
  std::string bytes;
};

// Short names for the tables below. The designated initializers there must keep the member order
// of DisplaySettings (deviceId, pad, model), or the rows do not compile.
constexpr Model kMt32Model = Model::kMt32;
constexpr Model kSc55Model = Model::kSc55;
constexpr Model kXgModel = Model::kXg;

// Every model's message, byte for byte, from the text and the settings.
TEST(SysexMessage, MessageBytesForEachModel) {
  // A Roland checksum brings the sum of address and text to a multiple of 128. HELLO for the
  // MT-32: 32 from the address plus 372 from the text is 404, 404 mod 128 = 20, and 128 - 20 = 108
  // = 6Ch. The SC-55's address starts with 10h, so the same text sums to 388, remainder 4,
  // checksum 7Ch. A remainder of 0 gives 00h and not 80h: "00" sums to 32 + 96 = 128. Rows with {}
  // take the defaults: MT-32, device 10h, no padding.
  const MessageCase cases[] = {
      {"mt32: empty", "", {}, "F0 41 10 16 12 20 00 00 60 F7"},
      {"mt32: HELLO", "HELLO", {}, "F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7"},
      {"mt32: checksum below 10h", "[", {}, "F0 41 10 16 12 20 00 00 5B 05 F7"},
      {"mt32: checksum 00h", "00", {}, "F0 41 10 16 12 20 00 00 30 30 00 F7"},
      {"mt32: sum one past a multiple of 128", "a", {}, "F0 41 10 16 12 20 00 00 61 7F F7"},
      {"mt32: twenty characters",
       "ABCDEFGHIJKLMNOPQRST",
       {},
       "F0 41 10 16 12 20 00 00 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 0E F7"},
      {"mt32: codes 80h..FEh kept as bytes", "\x80\xA4\xFE", {}, "F0 41 10 16 12 20 00 00 80 A4 FE 3E F7"},
      {"mt32: twenty times FEh",
       std::string(20, '\xFE'),
       {},
       "F0 41 10 16 12 20 00 00 FE FE FE FE FE FE FE FE FE FE FE FE FE FE FE FE FE FE FE FE 08 F7"},
      // The device ID is outside the checksum's sum.
      {"mt32: device 00", "HI", {.deviceId = 0x00}, "F0 41 00 16 12 20 00 00 48 49 4F F7"},
      {"mt32: device 1Fh", "HI", {.deviceId = 0x1F}, "F0 41 1F 16 12 20 00 00 48 49 4F F7"},
      {"mt32: --pad", "HELLO", {.pad = true}, "F0 41 10 16 12 20 00 00 48 45 4C 4C 4F" + Blanks(15) + " 0C F7"},
      {"mt32: --pad keeps a full text",
       "ABCDEFGHIJKLMNOPQRST",
       {.pad = true},
       "F0 41 10 16 12 20 00 00 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 0E F7"},
      // GS display text: as typed, at most 32 characters; --pad pads to 32.
      {"sc55: a short text as typed", "HELLO", {.model = kSc55Model}, "F0 41 10 45 12 10 00 00 48 45 4C 4C 4F 7C F7"},
      {"sc55: empty", "", {.model = kSc55Model}, "F0 41 10 45 12 10 00 00 70 F7"},
      {"sc55: 32 characters",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345",
       {.model = kSc55Model},
       "F0 41 10 45 12 10 00 00 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55 56 57 58 59 5A 30 31 "
       "32 33 34 35 62 F7"},
      {"sc55: a longer text is cut to 32",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456",
       {.model = kSc55Model},
       "F0 41 10 45 12 10 00 00 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55 56 57 58 59 5A 30 31 "
       "32 33 34 35 62 F7"},
      {"sc55: checksum 00h", "p", {.model = kSc55Model}, "F0 41 10 45 12 10 00 00 70 00 F7"},
      {"sc55: device 00", "HI", {.deviceId = 0x00, .model = kSc55Model}, "F0 41 00 45 12 10 00 00 48 49 5F F7"},
      {"sc55: --pad pads to 32",
       "HELLO",
       {.pad = true, .model = kSc55Model},
       "F0 41 10 45 12 10 00 00 48 45 4C 4C 4F" + Blanks(27) + " 1C F7"},
      {"sc55: --pad with an empty text",
       "",
       {.pad = true, .model = kSc55Model},
       "F0 41 10 45 12 10 00 00" + Blanks(32) + " 70 F7"},
      // XG display letters: no checksum, the device number in the low bits.
      {"xg: a short text", "HELLO", {.model = kXgModel}, "F0 43 10 4C 06 00 00 48 45 4C 4C 4F F7"},
      {"xg: empty", "", {.model = kXgModel}, "F0 43 10 4C 06 00 00 F7"},
      {"xg: 32 characters",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345",
       {.model = kXgModel},
       "F0 43 10 4C 06 00 00 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55 56 57 58 59 5A 30 31 32 33 "
       "34 35 F7"},
      {"xg: device number 3", "HI", {.deviceId = 0x13, .model = kXgModel}, "F0 43 13 4C 06 00 00 48 49 F7"},
      {"xg: device number 15", "HI", {.deviceId = 0x1F, .model = kXgModel}, "F0 43 1F 4C 06 00 00 48 49 F7"},
      {"xg: --pad pads to 32",
       "HI",
       {.pad = true, .model = kXgModel},
       "F0 43 10 4C 06 00 00 48 49" + Blanks(30) + " F7"},
  };
  for (const MessageCase& c : cases) {
    const Message message(c.text, c.settings);
    EXPECT_EQ(message.bytes(), FromHex(c.bytes)) << c.what;
    // This comparison does not pass through FromHex, so it also fixes the spacing and letter case
    // of hex().
    EXPECT_EQ(message.hex(), c.bytes) << c.what;
  }
  // The rows with {} are MT-32 messages because of this default; another default would change what
  // they expect.
  EXPECT_EQ(kMt32Model, DisplaySettings{}.model);
}

TEST(SysexMessage, ModelsByTheNamesModelTakes) {
  // The two functions have to be inverses: the name printed for a model must lead back to that
  // model.
  for (const Model model : {Model::kMt32, Model::kSc55, Model::kXg}) {
    EXPECT_EQ(ModelNamed(ModelName(model)), model) << ModelName(model);
  }
  EXPECT_EQ(ModelName(Model::kSc55), "sc55");
  EXPECT_EQ(ModelName(Model::kXg), "xg");
  // Any case, with or without the hyphen.
  const std::pair<const char*, Model> spellings[] = {
      {"MT32", Model::kMt32}, {"mt-32", Model::kMt32}, {"Mt-32", Model::kMt32}, {"SC-55", Model::kSc55},
      {"sc55", Model::kSc55}, {"Sc55", Model::kSc55},  {"XG", Model::kXg},      {"xG", Model::kXg},
  };
  for (const auto& [name, model] : spellings) EXPECT_EQ(ModelNamed(name), model) << name;
  // The whole name has to match. A trailing blank is not trimmed, a beginning such as "mt" is not
  // completed, "mt32x" is not cut, and a lone hyphen names nothing.
  for (const char* name : {"", "xg ", "gs", "sc88", "mt", "mt32x", "-"}) EXPECT_FALSE(ModelNamed(name)) << name;
  EXPECT_EQ(ModelNames(), "mt32, sc55 or xg");
  // These widths are what --pad fills: HELLO gets 15 blanks for the MT-32 and 27 for the SC-55.
  EXPECT_EQ(TextWidth(Model::kMt32), 20u);
  EXPECT_EQ(TextWidth(Model::kSc55), 32u);
  EXPECT_EQ(TextWidth(Model::kXg), 32u);
}

TEST(SysexMessage, ListsOfModelsInTheirOrder) {
  EXPECT_EQ(ModelsNamed("mt32,sc55,xg"), (std::vector<Model>{Model::kMt32, Model::kSc55, Model::kXg}));
  // The result keeps the order in which the list was written, not the order of the enumerators.
  EXPECT_EQ(ModelsNamed("XG,MT-32"), (std::vector<Model>{Model::kXg, Model::kMt32}));
  EXPECT_EQ(ModelsNamed("sc55"), (std::vector<Model>{Model::kSc55}));
  // One bad element refuses the whole list instead of being skipped: an empty element at either
  // end or in the middle, an unknown name, or a model named twice, even in two spellings as in
  // "mt32,mt-32".
  for (const char* names : {"", ",", "mt32,", ",xg", "mt32,,xg", "mt32,mt-32", "mt32,gs"}) {
    EXPECT_FALSE(ModelsNamed(names)) << names;
  }
}

// An empty SC-55 or XG text has no data; --pad makes blanks of it. The
// MT-32 takes an empty text.
TEST(SysexMessage, EmptyTextIsRefusedWhereTheUnitHasNoDataForIt) {
  struct Case {
    std::string text;
    DisplaySettings settings;
    bool refused;
  };
  // Emptiness is judged after padding, so an empty text with --pad passes as 32 blanks. One typed
  // blank is data too and passes without padding.
  const Case cases[] = {
      {"", {.model = kSc55Model}, true},
      {"", {.model = kXgModel}, true},
      {"", {.pad = true, .model = kSc55Model}, false},
      {"", {.pad = true, .model = kXgModel}, false},
      {"", {}, false},
      {"A", {.model = kXgModel}, false},
      {" ", {.model = kSc55Model}, false},
  };
  for (const Case& c : cases) {
    // No value means that the text is accepted; otherwise the value is the reason to show to the
    // user.
    const std::optional<std::string> refusal = TextRefusal(c.text, c.settings);
    EXPECT_EQ(refusal.has_value(), c.refused) << ModelName(c.settings.model) << " '" << c.text << "'";
    if (refusal) {
      // The refusal has to name the option that makes an empty text acceptable.
      EXPECT_NE(refusal->find("--pad"), std::string::npos) << *refusal;
    }
  }
}

TEST(SysexMessage, ZeroChecksumIsFoundInWholeRolandDataSets) {
  // "p" is 112, and with 16 from the SC-55's address the sum is 128. "00" gives 48 + 48 + 32 = 128
  // for the MT-32. Both leave remainder 0, hence the checksum 00h.
  EXPECT_TRUE(HasZeroChecksum(Message("p", {.model = kSc55Model}).bytes()));
  EXPECT_TRUE(HasZeroChecksum(Message("00", {}).bytes()));
  EXPECT_FALSE(HasZeroChecksum(Message("HELLO", {.model = kSc55Model}).bytes()));
  // XG has no checksum: a last data byte of 00h is no checksum.
  EXPECT_FALSE(HasZeroChecksum(FromHex("F0 43 10 4C 06 00 00 00 F7")));
  // The byte before F7 is 00h here too, but a command of 11h is no data set; 12h is.
  EXPECT_FALSE(HasZeroChecksum(FromHex("F0 41 10 16 11 20 00 00 00 00 00 00 F7")));  // an RQ1
  // After the command a single byte is left before F7, too little for a three-byte address and a
  // checksum, so that 00h must not be taken for one.
  EXPECT_FALSE(HasZeroChecksum(FromHex("F0 41 10 16 12 00 F7")));                    // too short
}

// Each row is found by its own maker, model byte and address, and each
// model has its text row (and the SC-55 and XG a picture row): a row added
// with the key of another would hide it.
TEST(SysexMessage, EachDisplayRowIsFoundByItsKey) {
  // The lookups are compared by address, so they must return pointers into kDisplayRows itself. A
  // copy would fail, and so would an earlier row that answers to the same key.
  for (const DisplayRow& row : kDisplayRows) {
    EXPECT_EQ(DisplayRowAt(row.maker, row.modelByte, row.address), &row) << row.name;
    EXPECT_EQ(DisplayRowOf(row.kind), &row) << row.name;
    // The round trip: a message built from the row, filled with 'A' to the row's width, must be
    // recognised as that row again.
    EXPECT_EQ(DisplayRowOfMessage(DisplayMessageOf(row, kFactoryDeviceId, Bytes(row.width, 'A'))), &row) << row.name;
  }
  EXPECT_EQ(TextRow(Model::kSc55).kind, DisplayKind::kSc55Text);
  EXPECT_EQ(TextRow(Model::kXg).kind, DisplayKind::kXgText);
  // PictureRow gives a pointer because a model may have no picture, as the MT-32 below; a caller
  // has to check it for null first.
  EXPECT_EQ(PictureRow(Model::kXg)->kind, DisplayKind::kXgPicture);
  EXPECT_EQ(PictureRow(Model::kMt32), nullptr);
  // kMt32 stands here in the place of row.modelByte, next to the maker byte kRoland. The middle
  // address byte 01h is the one difference from the display text's address.
  EXPECT_EQ(DisplayRowAt(kRoland, kMt32, {0x20, 0x01, 0x00}), nullptr);  // the display reset is no display text
  // An RQ1 to the display address and a Yamaha message that is no parameter
  // change are no display messages.
  EXPECT_EQ(DisplayRowOfMessage(FromHex("F0 41 10 16 11 20 00 00 00 00 14 4C F7")), nullptr);
  // The third byte carries the kind of message in its high half: 10h to 1Fh is the display message
  // for device numbers 0 to 15, while 20h is something else.
  EXPECT_EQ(DisplayRowOfMessage(FromHex("F0 43 20 4C 06 00 00 41 F7")), nullptr);
}

TEST(SysexMessage, FactoryDeviceIsTheDefault) {
  // With the text alone the device is 10h. The sum is 32 + 72 + 73 = 177, remainder 49, and 128 -
  // 49 = 79 = 4Fh.
  EXPECT_EQ(DisplayMessage("HI"), (Bytes{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x49, 0x4F, 0xF7}));
  // The frame is the eight bytes before the text and the closing F7, without a checksum, since
  // that depends on the text.
  EXPECT_EQ(DisplayFrame(), (std::array<std::uint8_t, 9>{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0xF7}));
  EXPECT_EQ(DisplayFrame(0x1F), (std::array<std::uint8_t, 9>{0xF0, 0x41, 0x1F, 0x16, 0x12, 0x20, 0x00, 0x00, 0xF7}));
}

TEST(SysexMessage, RolandChecksumOverAddressAndData) {
  struct Case {
    Bytes addressAndData;
    std::uint8_t checksum;
  };
  // No bytes at all sum to 0 and give 00h. For three times FFh the sum is 765 = 5 * 128 + 125, and
  // 128 - 125 = 3.
  const Case cases[] = {
      {{}, 0x00},     {{0x20, 0x00, 0x00}, 0x60}, {{0x40, 0x40}, 0x00}, {{0x7F}, 0x01},
      {{0x80}, 0x00}, {{0xFF, 0xFF, 0xFF}, 0x03},  // past 255 the sum keeps counting
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RolandChecksum(c.addressAndData), c.checksum) << c.addressAndData.size() << " bytes";
  }
}

TEST(SysexMessage, PaddedToDisplayFillsTwentyCharactersWithSpaces) {
  struct Case {
    std::string text;
    std::string padded;
  };
  // PaddedToDisplay adds blanks at the end but never cuts: 21 characters come back unchanged.
  // Blanks already typed count towards the 20, so " A " gets 17 more.
  const Case cases[] = {
      {"", "                    "},
      {"HELLO", "HELLO               "},
      {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQRS "},
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},
      {"ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQRSTU"},
      {" A ", " A                  "},
  };
  for (const Case& c : cases) EXPECT_EQ(PaddedToDisplay(c.text), c.padded) << '"' << c.text << '"';
}

TEST(SysexMessage, HexBytesAreUpperCasePairsSeparatedBySpaces) {
  EXPECT_EQ(HexBytes(Bytes{}), "");
  EXPECT_EQ(HexBytes(Bytes{0x00}), "00");
  // A value below 10h keeps its leading zero, so every byte takes two digits and the columns of a
  // listing stay aligned.
  EXPECT_EQ(HexBytes(Bytes{0x0A, 0xFF, 0x7F, 0xA0}), "0A FF 7F A0");
}

}  // namespace
}  // namespace glowpad::sysex
