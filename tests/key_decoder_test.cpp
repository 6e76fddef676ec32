/*
 * Checks that bytes from a terminal become the key strings of a PC keyboard: one character, or
 * code 0 followed by a scan code. A table of inputs and expected keys runs through Decode three
 * ways: in one read, cut in two at each position, and byte by byte. The timing tests drive a
 * decoder by hand with made-up clock values, so nothing sleeps. A last test feeds random input
 * whole and in random pieces and compares the keys. Decode takes the ready keys after each Feed
 * and settles what is still pending by passing the time from Deadline to Advance.
 */
#include "console/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace glowpad {
namespace {

using Keys = std::vector<std::string>;

// The cast lets codes above 127 be written as plain numbers: Ch(130) is the single byte 0x82,
// whether char is signed or not.
std::string Ch(int code) { return std::string(1, static_cast<char>(code)); }
// Built from a character list because a string made from a plain literal would end at the leading
// zero. Ext(72) has size 2: code 0, then 72.
std::string Ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

// kCases copies these strings during its own initialisation, which runs from top to bottom within
// a file, so they have to stay above it.
const std::string kHome = Ext(71);
const std::string kUp = Ext(72);
const std::string kPgUp = Ext(73);
const std::string kLeft = Ext(75);
const std::string kRight = Ext(77);
const std::string kEnd = Ext(79);
const std::string kDown = Ext(80);
const std::string kPgDn = Ext(81);
const std::string kIns = Ext(82);
const std::string kDel = Ext(83);
// F1 to F10 run from 59 to 68, then F11 and F12 jump to 133 and 134, hence the two offsets: F(10)
// is 58 + 10 = 68 and F(11) is 122 + 11 = 133.
std::string F(int number) { return Ext(number <= 10 ? 58 + number : 122 + number); }
const std::string kEsc = Ch(27);

void TakeAll(KeyDecoder& decoder, Keys& keys) {
  while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
}

// Feeds each read `gap` seconds after the one before, then lets the last
// deadline pass, as the terminal backend does when no more input comes.
Keys Decode(const std::vector<std::string>& reads, unsigned char erase = 127,
            double gap = 0.001) {
  KeyDecoder decoder(erase);
  Keys keys;
  double now = 100.0;
  for (const std::string& bytes : reads) {
    decoder.Feed(bytes, now);
    TakeAll(decoder, keys);
    // The gap has to stay below kEscapeTimeoutSeconds. Past that, Feed settles a pending ESC
    // before it looks at the new bytes, and a split sequence would give other keys than a whole
    // one.
    now += gap;
  }
  // Reaching the deadline exactly is enough: a lone ESC becomes the Esc key, an incomplete
  // sequence is dropped. One call must leave nothing pending.
  if (std::optional<double> deadline = decoder.Deadline()) decoder.Advance(*deadline);
  EXPECT_EQ(decoder.Deadline(), std::nullopt) << "input still pending after its deadline";
  // Picks up an Esc key that Advance has just released, after the loop took the others.
  TakeAll(decoder, keys);
  return keys;
}

// True for one character other than code 0, or for code 0 followed by a listed scan code. An empty
// string fails both tests.
bool IsDocumentedKey(const std::string& key) {
  static const std::set<int> kScanCodes = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 71,
                                           72, 73, 75, 77, 79, 80, 81, 82, 83, 133, 134};
  if (key.size() == 1) return key[0] != '\0';
  // Without the cast to unsigned char, 133 and 134 would be negative where char is signed and
  // would not be found in the set.
  return key.size() == 2 && key[0] == '\0' &&
         kScanCodes.count(static_cast<unsigned char>(key[1])) == 1;
}

// One row of the table. gtest builds the test's name from `name`, so it must be unique and hold
// only letters, digits and underscores.
struct DecodeCase {
  const char* name;
  std::string bytes;
  Keys keys;
  // The byte that decodes to Backspace, code 8. In the Erase rows, byte 127 gives 8 when this is
  // 127 or 0 and stays 127 when it is 8 or 0x17.
  unsigned char erase = 127;
};

// gtest prints a parameter with this operator; without it a failure would show the struct's raw
// bytes.
std::ostream& operator<<(std::ostream& out, const DecodeCase& test) { return out << test.name; }

std::string Repeat(char c, int count) { return std::string(static_cast<std::size_t>(count), c); }

// Typed characters are expected as code page 437 codes: é is 130, the full block 219. An input
// with a zero byte passes its length to std::string, or it would end there. A literal is cut in
// two, as in "\xac" "b", where the next letter would otherwise be read as part of the hex escape.
// The length limit is pinned from both sides: ESC [ 1, 28 semicolons and A make 32 bytes and still
// give Up, while one semicolon more makes 33 and the sequence is swallowed, leaving only the x.
const std::vector<DecodeCase> kCases = {
    // Cursor keys: normal and application cursor mode, xterm modifiers,
    // rxvt's lower-case modified forms and old SS3 modifiers.
    {"UpCsi", "\x1b[A", {kUp}},
    {"UpSs3", "\x1bOA", {kUp}},
    {"UpRxvtShift", "\x1b[a", {kUp}},
    {"UpRxvtCtrl", "\x1bOa", {kUp}},
    {"UpCtrl", "\x1b[1;5A", {kUp}},
    {"UpSs3Modifier", "\x1bO5A", {kUp}},
    {"DownCsi", "\x1b[B", {kDown}},
    {"DownSs3", "\x1bOB", {kDown}},
    {"DownRxvt", "\x1b[b\x1bOb", {kDown, kDown}},
    {"DownShift", "\x1b[1;2B", {kDown}},
    {"RightCsi", "\x1b[C", {kRight}},
    {"RightSs3", "\x1bOC", {kRight}},
    {"RightRxvt", "\x1b[c\x1bOc", {kRight, kRight}},
    {"RightAlt", "\x1b[1;3C", {kRight}},
    {"LeftCsi", "\x1b[D", {kLeft}},
    {"LeftSs3", "\x1bOD", {kLeft}},
    {"LeftRxvt", "\x1b[d\x1bOd", {kLeft, kLeft}},
    {"LeftCtrlShift", "\x1b[1;6D", {kLeft}},
    // Home and End in every form.
    {"HomeCsi", "\x1b[H", {kHome}},
    {"HomeSs3", "\x1bOH", {kHome}},
    {"HomeVt220", "\x1b[1~", {kHome}},
    {"HomeRxvt", "\x1b[7~", {kHome}},
    {"HomeRxvtModified", "\x1b[7^\x1b[7$\x1b[7@", {kHome, kHome, kHome}},
    {"HomeCtrl", "\x1b[1;5H", {kHome}},
    {"HomeVt220Modified", "\x1b[1;3~", {kHome}},
    {"EndCsi", "\x1b[F", {kEnd}},
    {"EndSs3", "\x1bOF", {kEnd}},
    {"EndVt220", "\x1b[4~", {kEnd}},
    {"EndRxvt", "\x1b[8~", {kEnd}},
    {"EndRxvtModified", "\x1b[8^\x1b[8$\x1b[8@", {kEnd, kEnd, kEnd}},
    {"EndShift", "\x1b[1;2F", {kEnd}},
    // The editing keypad.
    {"Ins", "\x1b[2~", {kIns}},
    {"InsModified", "\x1b[2;5~\x1b[2$\x1b[2^\x1b[2@", {kIns, kIns, kIns, kIns}},
    {"Del", "\x1b[3~", {kDel}},
    {"DelModified", "\x1b[3;2~\x1b[3$\x1b[3^\x1b[3@", {kDel, kDel, kDel, kDel}},
    {"PgUp", "\x1b[5~", {kPgUp}},
    {"PgUpModified", "\x1b[5;5~\x1b[5$\x1b[5^", {kPgUp, kPgUp, kPgUp}},
    {"PgDn", "\x1b[6~", {kPgDn}},
    {"PgDnModified", "\x1b[6;3~\x1b[6$\x1b[6@", {kPgDn, kPgDn, kPgDn}},
    // Function keys.
    {"F1to4Ss3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {F(1), F(2), F(3), F(4)}},
    {"F1to4CsiModified", "\x1b[1;2P\x1b[1;5Q\x1b[1;3R\x1b[1;6S", {F(1), F(2), F(3), F(4)}},
    {"F1to4CsiPlain", "\x1b[P\x1b[Q\x1b[R\x1b[S", {F(1), F(2), F(3), F(4)}},
    {"F1to4Ss3Modifier", "\x1bO2P\x1bO5S", {F(1), F(4)}},
    {"F1to4Vt220", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {F(1), F(2), F(3), F(4)}},
    {"F1to5Linux", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {F(1), F(2), F(3), F(4), F(5)}},
    {"F5to8", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~", {F(5), F(6), F(7), F(8)}},
    {"F9to12", "\x1b[20~\x1b[21~\x1b[23~\x1b[24~", {F(9), F(10), F(11), F(12)}},
    {"FunctionModified", "\x1b[15;5~\x1b[21^\x1b[23$\x1b[24;2~\x1b[11@",
     {F(5), F(10), F(11), F(12), F(1)}},
    // The application keypad.
    {"KeypadEnter", "\x1bOM", {Ch(13)}},
    {"KeypadCharacters", "\x1bOp\x1bOy\x1bOk\x1bOj\x1bOX", {Ch('0'), Ch('9'), Ch('+'), Ch('*'), Ch('=')}},
    // Sequences that are no key are swallowed whole; the keys after them stay.
    {"UnknownNumberedKey", "\x1b[99~x", {Ch('x')}},
    {"NumberedKeyWithoutNumber", "\x1b[~x", {Ch('x')}},
    {"DeviceAttributesReport", "\x1b[?1;2ca", {Ch('a')}},
    {"PrivateMarkerBeforeKey", "\x1b[?1Ab", {Ch('b')}},
    {"BracketedPaste", "\x1b[200~hi\x1b[201~", {Ch('h'), Ch('i')}},
    {"FocusEvents", "\x1b[I\x1b[O!", {Ch('!')}},
    {"KeypadCentre", "\x1b[E\x1bOE\x1b[1;5E", {}},
    {"IntermediateByte", "\x1b[2 qz", {Ch('z')}},
    {"DollarAfterTwoParameters", "\x1b[2;1$yz", {Ch('z')}},
    {"ParameterAfterIntermediate", "\x1b[1 2Az", {Ch('z')}},
    {"UnknownLinuxFunction", "\x1b[[Zq", {Ch('q')}},
    {"UnknownSs3", "\x1bOz\x1bO q", {Ch('q')}},
    {"LongestSequenceDecoded", "\x1b[1" + Repeat(';', 28) + "A", {kUp}},
    {"OverlongSequence", "\x1b[1" + Repeat(';', 29) + "Ax", {Ch('x')}},
    {"GarbageSequence", "\x1b[" + Repeat('1', 200) + "~y", {Ch('y')}},
    // A byte that cannot belong to a sequence ends it and counts on its own.
    {"CsiInterruptedByControl", "\x1b[1;5\x03", {Ch(3)}},
    {"CsiInterruptedByEsc", "\x1b[12\x1b[A", {kUp}},
    {"CsiInterruptedByErase", "\x1b[1\x7f", {Ch(8)}},
    {"CsiInterruptedByUtf8", "\x1b[1\xc3\xa9", {Ch(130)}},
    {"CsiInterruptedByNul", std::string("\x1b[\0A", 4), {Ch('A')}},
    {"Ss3InterruptedByEnter", "\x1bO\rx", {Ch(13), Ch('x')}},
    {"Ss3ModifierInterrupted", "\x1bO5\tx", {Ch(9), Ch('x')}},
    {"LinuxInterrupted", "\x1b[[\x1b[B", {kDown}},
    {"OverlongInterrupted", "\x1b[" + Repeat('1', 40) + "\x1bOA", {kUp}},
    // Esc.
    {"LoneEsc", "\x1b", {kEsc}},
    {"EscEsc", "\x1b\x1b", {kEsc, kEsc}},
    {"EscThenSequence", "\x1b\x1b[A", {kEsc, kUp}},
    {"EscThenLetter", "\x1bY", {kEsc, Ch('Y')}},
    {"EscThenControl", "\x1b\r", {kEsc, Ch(13)}},
    {"EscThenUtf8", "\x1b\xc3\xa9", {kEsc, Ch(130)}},
    {"EscAfterText", "ab\x1b", {Ch('a'), Ch('b'), kEsc}},
    {"IncompleteCsiDropped", "x\x1b[1;5", {Ch('x')}},
    {"IncompleteSs3Dropped", "x\x1bO", {Ch('x')}},
    {"IncompleteLinuxDropped", "x\x1b[[", {Ch('x')}},
    // Text typed in UTF-8.
    {"Ascii", "Hi ~!", {Ch('H'), Ch('i'), Ch(' '), Ch('~'), Ch('!')}},
    {"TwoByteCharacter", "\xc3\xa9", {Ch(130)}},
    {"ThreeByteCharacter", "\xe2\x96\x88", {Ch(219)}},
    {"House", "\xe2\x8c\x82", {Ch(127)}},
    {"NoBreakSpace", "\xc2\xa0", {Ch(255)}},
    {"CharacterCp437Lacks", "a\xe2\x82\xac" "b", {Ch('a'), Ch('b')}},
    {"FourByteCharacter", "a\xf0\x9f\x98\x80" "b", {Ch('a'), Ch('b')}},
    {"ControlPictureIsNoKey", "\xe2\x98\xba", {}},
    {"InvalidLeadBytes", "\xff\xfe\xc0\xc1\xf5x", {Ch('x')}},
    {"StrayContinuation", "\x80\xbfx", {Ch('x')}},
    {"OverlongEncoding", "\xc0\xaf\xe0\x80\xafx", {Ch('x')}},
    {"Surrogate", "\xed\xa0\x80x", {Ch('x')}},
    {"BeyondUnicode", "\xf4\x90\x80\x80x", {Ch('x')}},
    {"TruncatedBeforeAscii", "\xc3x", {Ch('x')}},
    {"TruncatedBeforeSequence", "\xe2\x96\x1b[A", {kUp}},
    {"TruncatedAtEnd", "x\xe2\x96", {Ch('x')}},
    // Control characters.
    {"Controls", "\x03\t\r\n\x13\x1a\x1c", {Ch(3), Ch(9), Ch(13), Ch(10), Ch(19), Ch(26), Ch(28)}},
    {"NulDropped", std::string("a\0b", 3), {Ch('a'), Ch('b')}},
    {"EraseIsDel", "\x7f\x08", {Ch(8), Ch(8)}},
    {"EraseIsBackspace", "\x08\x7f", {Ch(8), Ch(127)}, 8},
    {"EraseIsOther", "\x17\x7f\x08", {Ch(8), Ch(127), Ch(8)}, 0x17},
    {"EraseDisabled", "\x7f", {Ch(8)}, 0},
};

class KeyDecoderCase : public testing::TestWithParam<DecodeCase> {};

TEST_P(KeyDecoderCase, DecodesInOneRead) {
  const DecodeCase& test = GetParam();
  EXPECT_EQ(Decode({test.bytes}, test.erase), test.keys);
}

// The keys must not depend on how the bytes were split into reads.
TEST_P(KeyDecoderCase, DecodesSplitAtEveryPosition) {
  const DecodeCase& test = GetParam();
  // Neither part is ever empty: the four bytes of "\x1b[5~" are split after 1, 2 and 3. A one-byte
  // input has no split, so its loop checks nothing.
  for (std::size_t split = 1; split < test.bytes.size(); ++split) {
    EXPECT_EQ(Decode({test.bytes.substr(0, split), test.bytes.substr(split)}, test.erase, 0.01),
              test.keys)
        << "split after byte " << split;
  }
}

// One byte per read, each 20 ms after the last: the whole sequence takes
// longer than the timeout, but no gap reaches it.
TEST_P(KeyDecoderCase, DecodesOneByteAtATime) {
  const DecodeCase& test = GetParam();
  std::vector<std::string> reads;
  // Makes a string of one byte by count, which keeps a zero byte that a C string would lose.
  for (char byte : test.bytes) reads.emplace_back(1, byte);
  // The six bytes of UpCtrl, for example, are spread over 100 ms.
  EXPECT_EQ(Decode(reads, test.erase, 0.02), test.keys);
}

INSTANTIATE_TEST_SUITE_P(KeyDecoder, KeyDecoderCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DecodeCase>& info) {
                           // Names the test after its row, as in DecodesInOneRead/UpCsi, instead
                           // of by its index, so that adding a row does not rename others.
                           return std::string(info.param.name);
                         });

class KeyDecoderTiming : public testing::Test {
 protected:
  // Returns only the keys that became ready since the last call, so a test can check what came
  // before a deadline apart from what came at it.
  Keys Take() {
    Keys keys;
    TakeAll(decoder_, keys);
    return keys;
  }

  KeyDecoder decoder_;
};

TEST_F(KeyDecoderTiming, LoneEscIsEscAtItsDeadline) {
  decoder_.Feed("\x1b", 1.0);
  EXPECT_FALSE(decoder_.HasKey());
  ASSERT_TRUE(decoder_.Deadline().has_value());
  EXPECT_DOUBLE_EQ(*decoder_.Deadline(), 1.0 + kEscapeTimeoutSeconds);
  // Halfway to the deadline the ESC may still begin a sequence, so it must not be given out yet.
  decoder_.Advance(1.0 + kEscapeTimeoutSeconds / 2);
  EXPECT_FALSE(decoder_.HasKey());
  decoder_.Advance(*decoder_.Deadline());
  EXPECT_EQ(Take(), Keys{kEsc});
  EXPECT_EQ(decoder_.Deadline(), std::nullopt);
}

TEST_F(KeyDecoderTiming, SequenceCompletedByALaterReadIsTheKey) {
  decoder_.Feed("\x1b", 1.0);
  decoder_.Advance(1.005);
  decoder_.Feed("[A", 1.010);
  EXPECT_EQ(Take(), Keys{kUp});
  EXPECT_EQ(decoder_.Deadline(), std::nullopt);
}

TEST_F(KeyDecoderTiming, DeadlineCountsFromTheLastByte) {
  decoder_.Feed("\x1b", 1.0);
  decoder_.Feed("[", 1.02);
  // The second byte moves the deadline from 1.0 to 1.02 plus the timeout.
  EXPECT_DOUBLE_EQ(*decoder_.Deadline(), 1.02 + kEscapeTimeoutSeconds);
  decoder_.Advance(1.03);
  decoder_.Feed("A", 1.04);
  EXPECT_EQ(Take(), Keys{kUp});
}

// When the backend reads late, the pending ESC is settled before the bytes
// that came after the gap.
TEST_F(KeyDecoderTiming, ReadAfterTheDeadlineSettlesFirst) {
  decoder_.Feed("\x1b", 1.0);
  // No Advance comes in between, so Feed itself has to notice that the deadline passed 5 ms ago.
  // The ESC comes out as a key, and [ and A are then plain characters instead of the rest of Up.
  decoder_.Feed("[A", 1.0 + kEscapeTimeoutSeconds + 0.005);
  // The extra parentheses stop the macro from splitting the braced list at its commas.
  EXPECT_EQ(Take(), (Keys{kEsc, Ch('['), Ch('A')}));
}

TEST_F(KeyDecoderTiming, EscThenLetterNeedsNoWait) {
  decoder_.Feed("\x1b", 1.0);
  // After ESC, [ or O would keep a sequence open; y cannot continue one, so both keys are ready
  // without an Advance.
  decoder_.Feed("y", 1.005);
  EXPECT_EQ(Take(), (Keys{kEsc, Ch('y')}));
  EXPECT_EQ(decoder_.Deadline(), std::nullopt);
}

TEST_F(KeyDecoderTiming, EscEscGivesOneEscAndKeepsOnePending) {
  // The second ESC shows that the first was a key of its own, but may itself begin a sequence and
  // so waits for its own deadline.
  decoder_.Feed("\x1b\x1b", 1.0);
  EXPECT_EQ(Take(), Keys{kEsc});
  ASSERT_TRUE(decoder_.Deadline().has_value());
  decoder_.Advance(*decoder_.Deadline());
  EXPECT_EQ(Take(), Keys{kEsc});
}

TEST_F(KeyDecoderTiming, IncompleteSequenceIsDroppedAtItsDeadline) {
  decoder_.Feed("\x1b[1;5", 1.0);
  decoder_.Advance(1.0 + kEscapeTimeoutSeconds);
  EXPECT_FALSE(decoder_.HasKey());
  EXPECT_EQ(decoder_.Deadline(), std::nullopt);
  // Had the decoder kept ESC [ 1 ; 5, this A would complete Ctrl+Up instead of being a letter.
  decoder_.Feed("A", 2.0);
  EXPECT_EQ(Take(), Keys{Ch('A')});
}

TEST_F(KeyDecoderTiming, TruncatedUtf8IsDroppedAtItsDeadline) {
  decoder_.Feed("\xe2\x96", 1.0);
  decoder_.Advance(1.0 + kEscapeTimeoutSeconds);
  EXPECT_EQ(decoder_.Deadline(), std::nullopt);
  // In time, 0x88 would have completed the full block, E2 96 88. After the drop it is a stray
  // continuation byte and vanishes, leaving the x.
  decoder_.Feed("\x88x", 2.0);
  EXPECT_EQ(Take(), Keys{Ch('x')});
}

TEST_F(KeyDecoderTiming, NothingPendingHasNoDeadline) {
  EXPECT_EQ(decoder_.Deadline(), std::nullopt);
  // With no key ready the result is an empty string, which no key can be.
  EXPECT_EQ(decoder_.TakeKey(), "");
  decoder_.Feed("ab\x1b[A\xc3\xa9", 1.0);
  EXPECT_EQ(decoder_.Deadline(), std::nullopt);
  EXPECT_EQ(Take(), (Keys{Ch('a'), Ch('b'), kUp, Ch(130)}));
  EXPECT_EQ(decoder_.TakeKey(), "");
}

// Random input, biased towards the bytes of escape sequences and UTF-8: the
// keys never depend on how the bytes are split, and each is a documented key.
TEST(KeyDecoderProperty, RandomInputIsSplitIndependentAndGivesDocumentedKeys) {
  // The pieces are fragments, so joining them at random gives whole, broken and interrupted
  // sequences alike. The zero byte is made by count because the literal "\0" would give an empty
  // string.
  const std::vector<std::string> pieces = {
      "\x1b", "[", "O", "1", "2", "3", "5", "7", ";", "~", "$", "^", "@", "A", "P", "H",
      "a", "?", " ", "\xc3", "\xa9", "\xe2", "\x96", "\x88", "\x7f", std::string(1, '\0'), "\r"};
  // The fixed seed repeats the same input on each run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> pieceCount(1, 40);
  std::uniform_int_distribution<std::size_t> pieceIndex(0, pieces.size() - 1);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::uniform_int_distribution<int> percent(0, 99);
  // At most 24 ms, below the timeout: a longer pause could settle a pending sequence, and the keys
  // would rightly differ from those of the whole input.
  std::uniform_real_distribution<double> gap(0.0, 0.024);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    for (int count = pieceCount(random); count > 0; --count) {
      // Values 0 to 9 out of 0 to 99, about one piece in ten, give a random byte instead of a
      // listed piece.
      bytes += percent(random) < 10 ? std::string(1, static_cast<char>(anyByte(random)))
                                    : pieces[pieceIndex(random)];
    }
    Keys whole = Decode({bytes});
    for (const std::string& key : whole) {
      EXPECT_TRUE(IsDocumentedKey(key)) << testing::PrintToString(bytes);
    }
    KeyDecoder decoder;
    Keys split;
    double now = 0;
    for (std::size_t start = 0; start < bytes.size();) {
      // The remainder is 0 to 3, so a read has 1 to 4 bytes. At the end substr shortens it and
      // `start` may pass the size, which ends the loop.
      std::size_t length = 1 + static_cast<std::size_t>(percent(random)) % 4;
      decoder.Feed(std::string_view(bytes).substr(start, length), now);
      TakeAll(decoder, split);
      start += length;
      now += gap(random);
    }
    if (std::optional<double> deadline = decoder.Deadline()) decoder.Advance(*deadline);
    TakeAll(decoder, split);
    ASSERT_EQ(split, whole) << testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace glowpad
