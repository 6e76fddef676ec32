// SPDX-License-Identifier: MIT
#include "console/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace glowpad {
namespace {

using Keys = std::vector<KeyCode>;

// Drains by HasKey and appends to keys without clearing it, so a caller can pass the same vector
// after each read and end up with the whole run of keys in order.
void TakeAll(KeyDecoder& decoder, Keys& keys) {
  while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
}

// Feeds each read `gap` seconds after the one before, then lets the last
// deadline pass, as the terminal backend does when no more input comes.
Keys Decode(const std::vector<std::string>& reads, unsigned char erase = 127, double gap = 0.001) {
  // A new decoder for each call keeps bytes left pending by one case from leaking into the next.
  KeyDecoder decoder(erase);
  Keys keys;
  // Only differences between times should matter. The random test below starts its own clock at 0
  // and compares its keys with those from here, so a decoder that depended on the absolute time
  // would show up there.
  double now = 100.0;
  for (const std::string& bytes : reads) {
    decoder.Feed(bytes, now);
    TakeAll(decoder, keys);
    // The gap has to stay below kEscapeTimeoutSeconds, otherwise the next Feed settles a pending
    // ESC on its own and the split changes the keys. The callers pass at most 0.02 against a
    // timeout of 25 ms.
    now += gap;
  }
  // Advancing to exactly the deadline is enough, so the deadline itself counts as passed. A single
  // step must also settle whatever is left: three ESC bytes end as Alt-Esc and Esc after this one
  // call.
  if (std::optional<double> deadline = decoder.Deadline()) decoder.Advance(*deadline);
  // This is EXPECT and not ASSERT because gtest's ASSERT macros return without a value, which does
  // not compile in a function that returns Keys.
  EXPECT_EQ(decoder.Deadline(), std::nullopt) << "input still pending after its deadline";
  TakeAll(decoder, keys);
  return keys;
}

// One row of the table: the bytes go in, exactly these keys come out. It stays an aggregate with
// erase last, so that rows can leave erase out and get 127.
struct DecodeCase {
  // Becomes part of the gtest test name, so it must be unique in the table and consist of letters
  // and digits.
  const char* name;
  // A row with a NUL byte must build the string with an explicit length, such as
  // std::string("a\0b", 3), because conversion from a plain literal stops at the first NUL.
  std::string bytes;
  // An empty list means the input is swallowed without giving a key.
  Keys keys;
  // The byte that counts as Backspace. With 8 here, byte 127 becomes the plain character 127; with
  // 0x17, both 0x17 and 8 give Backspace; with 0, byte 127 still does.
  unsigned char erase = 127;
};

// Lets gtest print a failing parameter by its name. It has to be in the namespace of DecodeCase to
// be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const DecodeCase& test) { return out << test.name; }

// The parentheses matter: with braces, the two arguments would be taken as a list of characters. A
// negative count would turn into a huge size, so callers pass only counts of zero or more.
std::string Repeat(char c, int count) { return std::string(static_cast<std::size_t>(count), c); }

// Positive keys are code page 437 characters, negative ones are extended keys. An xterm modifier
// is one plus a bit set of Shift 1, Alt 2 and Ctrl 4: in ESC [ 1 ; 5 A, 5 - 1 = 4 is Ctrl, giving
// Ctrl-Up, while 6 is Ctrl with Shift and gives nothing. The length limit is pinned from both
// sides: ESC [ 1, 28 semicolons and A are 32 bytes and still Up; one more semicolon and the
// sequence is swallowed. Some literals are split because a hex escape takes in following hex
// digits, so "\x1b" and "a" must stay apart.
const std::vector<DecodeCase> kCases = {
    // Cursor keys: normal and application cursor mode, xterm modifiers,
    // rxvt's lower-case modified forms and old SS3 modifiers.
    {"UpCsi", "\x1b[A", {kKeyUp}},
    {"UpSs3", "\x1bOA", {kKeyUp}},
    {"UpRxvtShift", "\x1b[a", {}},
    {"UpRxvtCtrl", "\x1bOa", {kKeyCtrlUp}},
    {"UpCtrl", "\x1b[1;5A", {kKeyCtrlUp}},
    {"UpSs3Modifier", "\x1bO5A", {kKeyCtrlUp}},
    {"DownCsi", "\x1b[B", {kKeyDown}},
    {"DownSs3", "\x1bOB", {kKeyDown}},
    {"DownRxvt", "\x1b[b\x1bOb", {kKeyCtrlDown}},
    {"DownShift", "\x1b[1;2B", {}},
    {"RightCsi", "\x1b[C", {kKeyRight}},
    {"RightSs3", "\x1bOC", {kKeyRight}},
    {"RightRxvt", "\x1b[c\x1bOc", {kKeyCtrlRight}},
    {"RightAlt", "\x1b[1;3C", {kKeyAltRight}},
    {"LeftCsi", "\x1b[D", {kKeyLeft}},
    {"LeftSs3", "\x1bOD", {kKeyLeft}},
    {"LeftRxvt", "\x1b[d\x1bOd", {kKeyCtrlLeft}},
    {"LeftCtrlShift", "\x1b[1;6D", {}},
    // Home and End in every form.
    {"HomeCsi", "\x1b[H", {kKeyHome}},
    {"HomeSs3", "\x1bOH", {kKeyHome}},
    {"HomeVt220", "\x1b[1~", {kKeyHome}},
    {"HomeRxvt", "\x1b[7~", {kKeyHome}},
    {"HomeRxvtModified", "\x1b[7^\x1b[7$\x1b[7@", {kKeyCtrlHome}},
    {"HomeCtrl", "\x1b[1;5H", {kKeyCtrlHome}},
    {"HomeVt220Modified", "\x1b[1;3~", {kKeyAltHome}},
    {"EndCsi", "\x1b[F", {kKeyEnd}},
    {"EndSs3", "\x1bOF", {kKeyEnd}},
    {"EndVt220", "\x1b[4~", {kKeyEnd}},
    {"EndRxvt", "\x1b[8~", {kKeyEnd}},
    {"EndRxvtModified", "\x1b[8^\x1b[8$\x1b[8@", {kKeyCtrlEnd}},
    {"EndShift", "\x1b[1;2F", {}},
    // The editing keypad.
    {"Ins", "\x1b[2~", {kKeyIns}},
    {"InsModified", "\x1b[2;5~\x1b[2$\x1b[2^\x1b[2@", {kKeyCtrlIns, kKeyCtrlIns}},
    {"Del", "\x1b[3~", {kKeyDel}},
    {"DelModified", "\x1b[3;2~\x1b[3$\x1b[3^\x1b[3@", {kKeyCtrlDel}},
    {"PgUp", "\x1b[5~", {kKeyPgUp}},
    {"PgUpModified", "\x1b[5;5~\x1b[5$\x1b[5^", {kKeyCtrlPgUp, kKeyCtrlPgUp}},
    {"PgDn", "\x1b[6~", {kKeyPgDn}},
    {"PgDnModified", "\x1b[6;3~\x1b[6$\x1b[6@", {kKeyAltPgDn}},
    // Function keys.
    {"F1to4Ss3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {kKeyF1, kKeyF2, kKeyF3, kKeyF4}},
    {"F1to4CsiModified", "\x1b[1;2P\x1b[1;5Q\x1b[1;3R\x1b[1;6S", {-84, -95, -106}},
    {"F1to4CsiPlain", "\x1b[P\x1b[Q\x1b[R\x1b[S", {kKeyF1, kKeyF2, kKeyF3, kKeyF4}},
    {"F1to4Ss3Modifier", "\x1bO2P\x1bO5S", {-84, -97}},
    {"F1to4Vt220", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {kKeyF1, kKeyF2, kKeyF3, kKeyF4}},
    {"F1to5Linux", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {kKeyF1, kKeyF2, kKeyF3, kKeyF4, kKeyF5}},
    {"F5to8", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~", {kKeyF5, kKeyF6, kKeyF7, kKeyF8}},
    {"F9to12", "\x1b[20~\x1b[21~\x1b[23~\x1b[24~", {kKeyF9, kKeyF10, kKeyF11, kKeyF12}},
    {"FunctionModified", "\x1b[15;5~\x1b[21^\x1b[23$\x1b[24;2~\x1b[11@", {-98, -103, -135, -136}},
    // Ctrl, Alt and Shift forms the PC keyboard has keys for; every other
    // combination is swallowed whole.
    {"CtrlCursorKeys",
     "\x1b[1;5A\x1b[1;5B\x1b[1;5C\x1b[1;5D\x1b[1;5H\x1b[1;5F",
     {kKeyCtrlUp, kKeyCtrlDown, kKeyCtrlRight, kKeyCtrlLeft, kKeyCtrlHome, kKeyCtrlEnd}},
    {"CtrlEditingKeys",
     "\x1b[2;5~\x1b[3;5~\x1b[5;5~\x1b[6;5~\x1b[1;5~\x1b[4;5~",
     {kKeyCtrlIns, kKeyCtrlDel, kKeyCtrlPgUp, kKeyCtrlPgDn, kKeyCtrlHome, kKeyCtrlEnd}},
    {"AltCursorKeys",
     "\x1b[1;3A\x1b[1;3B\x1b[1;3C\x1b[1;3D\x1b[1;3H\x1b[1;3F",
     {kKeyAltUp, kKeyAltDown, kKeyAltRight, kKeyAltLeft, kKeyAltHome, kKeyAltEnd}},
    {"AltEditingKeys", "\x1b[2;3~\x1b[3;3~\x1b[5;3~\x1b[6;3~", {kKeyAltIns, kKeyAltDel, kKeyAltPgUp, kKeyAltPgDn}},
    {"ModifiedSs3CursorKeys",
     "\x1bO5C\x1bO3D\x1bO5H\x1bO1;5F",
     {kKeyCtrlRight, kKeyAltLeft, kKeyCtrlHome, kKeyCtrlEnd}},
    {"ModifierOneIsPlain", "\x1b[1;1C\x1b[3;1~\x1b[1C", {kKeyRight, kKeyDel, kKeyRight}},
    {"SubParameterIgnored", "\x1b[1;5:1C", {kKeyCtrlRight}},
    {"OtherCombinationsSwallowed",
     "\x1b[1;2D\x1b[1;4C\x1b[1;6H\x1b[1;7F\x1b[1;8A\x1b[1;9B\x1b[2;2~\x1b[5;7~\x1b[1;2H\x1b[2Ax",
     {'x'}},
    {"ModifierOutOfRangeSwallowed", "\x1b[1;99999999999Cx", {'x'}},
    {"ShiftFunctionKeys", "\x1b[1;2P\x1b[15;2~\x1b[21;2~\x1b[23;2~\x1b[24;2~", {-84, -88, -93, -135, -136}},
    {"CtrlFunctionKeys", "\x1b[1;5P\x1b[17;5~\x1b[21;5~\x1b[23;5~\x1b[24;5~", {-94, -99, -103, -137, -138}},
    {"AltFunctionKeys", "\x1b[1;3S\x1b[18;3~\x1b[20;3~\x1b[23;3~\x1b[24;3~", {-107, -110, -112, -139, -140}},
    {"FunctionKeysWithoutPcForm", "\x1b[15;6~\x1b[1;4P\x1b[11@\x1b[13;9~y", {'y'}},
    {"RxvtCtrlNumberedKeys",
     "\x1b[2^\x1b[3^\x1b[5^\x1b[6^\x1b[11^\x1b[23^",
     {kKeyCtrlIns, kKeyCtrlDel, kKeyCtrlPgUp, kKeyCtrlPgDn, -94, -137}},
    {"RxvtShiftFunctionKeys", "\x1b[23$\x1b[24$\x1b[12$", {-135, -136, -85}},
    // The application keypad.
    {"KeypadEnter", "\x1bOM", {13}},
    {"KeypadCharacters", "\x1bOp\x1bOy\x1bOk\x1bOj\x1bOX", {'0', '9', '+', '*', '='}},
    {"ModifiedKeypadSwallowed", "\x1bO5p\x1bO2M\x1bO3kx", {'x'}},
    // Sequences that are no key are swallowed whole; the keys after them stay.
    {"UnknownNumberedKey", "\x1b[99~x", {'x'}},
    {"NumberedKeyWithoutNumber", "\x1b[~x", {'x'}},
    {"DeviceAttributesReport", "\x1b[?1;2ca", {'a'}},
    {"PrivateMarkerBeforeKey", "\x1b[?1Ab", {'b'}},
    {"BracketedPaste", "\x1b[200~hi\x1b[201~", {'h', 'i'}},
    {"FocusEvents", "\x1b[I\x1b[O!", {'!'}},
    {"KeypadCentre", "\x1b[E\x1bOE\x1b[1;5E", {}},
    {"IntermediateByte", "\x1b[2 qz", {'z'}},
    {"DollarAfterTwoParameters", "\x1b[2;1$yz", {'z'}},
    {"ParameterAfterIntermediate", "\x1b[1 2Az", {'z'}},
    {"UnknownLinuxFunction", "\x1b[[Zq", {'q'}},
    {"UnknownSs3", "\x1bOz\x1bO q", {'q'}},
    {"LongestSequenceDecoded", "\x1b[1" + Repeat(';', 28) + "A", {kKeyUp}},
    {"LongestModifiedSequenceDecoded", "\x1b[" + Repeat('0', 25) + "1;5C", {kKeyCtrlRight}},
    {"OverlongSequence", "\x1b[1" + Repeat(';', 29) + "Ax", {'x'}},
    {"GarbageSequence", "\x1b[" + Repeat('1', 200) + "~y", {'y'}},
    // A byte that cannot belong to a sequence ends it and counts on its own.
    {"CsiInterruptedByControl", "\x1b[1;5\x03", {3}},
    {"CsiInterruptedByEsc", "\x1b[12\x1b[A", {kKeyUp}},
    {"CsiInterruptedByErase", "\x1b[1\x7f", {kKeyBackspace}},
    {"CsiInterruptedByUtf8", "\x1b[1\xc3\xa9", {130}},
    {"CsiInterruptedByNul", std::string("\x1b[\0A", 4), {'A'}},
    {"Ss3InterruptedByEnter", "\x1bO\rx", {13, 'x'}},
    {"Ss3ModifierInterrupted", "\x1bO5\tx", {9, 'x'}},
    {"LinuxInterrupted", "\x1b[[\x1b[B", {kKeyDown}},
    {"OverlongInterrupted", "\x1b[" + Repeat('1', 40) + "\x1bOA", {kKeyUp}},
    // Esc: only a lone ESC, with nothing after it in time.
    {"LoneEsc", "\x1b", {kKeyEsc}},
    {"EscAfterText", "ab\x1b", {'a', 'b', kKeyEsc}},
    {"IncompleteCsiDropped", "x\x1b[1;5", {'x'}},
    {"IncompleteLinuxDropped", "x\x1b[[", {'x'}},
    // Alt with a key: ESC and the key's byte (either case of a letter).
    {"AltLetters",
     "\x1bq\x1bp\x1b"
     "a\x1bl\x1bz\x1bm",
     {-16, -25, -30, -38, -44, -50}},
    {"AltUpperCaseLetters", "\x1bY\x1by\x1bQ\x1bM", {-21, -21, -16, -50}},
    {"AltDigits",
     "\x1b"
     "1\x1b"
     "5\x1b"
     "9\x1b"
     "0\x1b-\x1b=",
     {-120, -124, -128, -129, -130, -131}},
    {"AltPunctuation", "\x1b]\x1b;\x1b'\x1b`\x1b\\\x1b,\x1b.\x1b/", {-27, -39, -40, -41, -43, -51, -52, -53}},
    {"AltControlKeys", "\x1b\x7f\x1b\x08\x1b\r\x1b\t", {kKeyAltBackspace, kKeyAltBackspace, kKeyAltEnter, kKeyAltTab}},
    {"AltEraseIsAltBackspace", "\x1b\x17\x1b\x7f", {kKeyAltBackspace}, 0x17},
    {"EscThenLetter", "\x1bY", {-21}},
    {"EscThenControl", "\x1b\r", {kKeyAltEnter}},
    {"EscOAloneIsAltO", "x\x1bO", {'x', -24}},
    {"EscBracketAloneIsAltBracket", "x\x1b[", {'x', -26}},
    {"AltWithoutPcFormSwallowed", std::string("\x1b!\x1b \x1b{\x1b~\x1b\x03\x1b\0x", 13), {'x'}},
    {"EscThenUtf8", "\x1b\xc3\xa9", {}},
    {"EscThenLongUtf8", "\x1b\xe2\x96\x88x", {'x'}},
    // ESC ESC is Alt-Esc; before a sequence it is rxvt's Alt with that key.
    {"EscEsc", "\x1b\x1b", {kKeyAltEsc}},
    {"EscEscThenLetter", "\x1b\x1bx", {kKeyAltEsc, 'x'}},
    {"ThreeEscs", "\x1b\x1b\x1b", {kKeyAltEsc, kKeyEsc}},
    {"EscThenSequence", "\x1b\x1b[A", {kKeyAltUp}},
    {"RxvtAltKeys",
     "\x1b\x1b[D\x1b\x1bOC\x1b\x1b[5~\x1b\x1b[11~\x1b\x1b[[A",
     {kKeyAltLeft, kKeyAltRight, kKeyAltPgUp, -104, -104}},
    {"RxvtAltWithOtherModifierSwallowed", "\x1b\x1b[1;5C\x1b\x1bOc\x1b\x1b[2$\x1b\x1bOpx", {'x'}},
    {"EscEscBracketAlone", "\x1b\x1b[", {}},
    // Text typed in UTF-8.
    {"Ascii", "Hi ~!", {'H', 'i', ' ', '~', '!'}},
    {"TwoByteCharacter", "\xc3\xa9", {130}},
    {"ThreeByteCharacter", "\xe2\x96\x88", {219}},
    {"House", "\xe2\x8c\x82", {127}},
    {"NoBreakSpace", "\xc2\xa0", {255}},
    {"CharacterCp437Lacks",
     "a\xe2\x82\xac"
     "b",
     {'a', 'b'}},
    {"FourByteCharacter",
     "a\xf0\x9f\x98\x80"
     "b",
     {'a', 'b'}},
    {"ControlPictureIsNoKey", "\xe2\x98\xba", {}},
    {"InvalidLeadBytes", "\xff\xfe\xc0\xc1\xf5x", {'x'}},
    {"StrayContinuation", "\x80\xbfx", {'x'}},
    {"OverlongEncoding", "\xc0\xaf\xe0\x80\xafx", {'x'}},
    {"Surrogate", "\xed\xa0\x80x", {'x'}},
    {"BeyondUnicode", "\xf4\x90\x80\x80x", {'x'}},
    {"TruncatedBeforeAscii", "\xc3x", {'x'}},
    {"TruncatedBeforeSequence", "\xe2\x96\x1b[A", {kKeyUp}},
    {"TruncatedAtEnd", "x\xe2\x96", {'x'}},
    // Control characters.
    {"Controls", "\x03\t\r\n\x13\x1a\x1c", {3, 9, 13, 10, 19, 26, 28}},
    {"NulDropped", std::string("a\0b", 3), {'a', 'b'}},
    {"EraseIsDel", "\x7f\x08", {kKeyBackspace, kKeyBackspace}},
    {"EraseIsBackspace", "\x08\x7f", {kKeyBackspace, 127}, 8},
    {"EraseIsOther", "\x17\x7f\x08", {kKeyBackspace, 127, kKeyBackspace}, 0x17},
    {"EraseDisabled", "\x7f", {kKeyBackspace}, 0},
};

// Needs no state of its own, since Decode creates the decoder. Each TEST_P on this fixture runs
// once for each row of kCases, so a new row is tested under all three ways of splitting.
class KeyDecoderCase : public testing::TestWithParam<DecodeCase> {};

// The baseline: with a single read no time passes between bytes, so a failure here points to the
// decoding itself and not to how state is carried from one Feed to the next.
TEST_P(KeyDecoderCase, DecodesInOneRead) {
  const DecodeCase& test = GetParam();
  EXPECT_EQ(Decode({test.bytes}, test.erase), test.keys);
}

// The keys must not depend on how the bytes were split into reads.
TEST_P(KeyDecoderCase, DecodesSplitAtEveryPosition) {
  const DecodeCase& test = GetParam();
  // Starting at 1 and stopping before the size keeps both reads non-empty. ESC [ A is cut after
  // byte 1 and after byte 2; a one-byte row has nothing to split and passes without a check.
  for (std::size_t split = 1; split < test.bytes.size(); ++split) {
    // The 10 ms gap is long enough to tell apart from a single read but below the timeout, so the
    // first half must still be pending when the second arrives.
    EXPECT_EQ(Decode({test.bytes.substr(0, split), test.bytes.substr(split)}, test.erase, 0.01), test.keys)
        << "split after byte " << split;
  }
}

// One byte per read, each 20 ms after the last: the whole sequence takes
// longer than the timeout, but no gap reaches it.
TEST_P(KeyDecoderCase, DecodesOneByteAtATime) {
  const DecodeCase& test = GetParam();
  std::vector<std::string> reads;
  // The count-and-character constructor keeps a NUL as a one-byte read, which a conversion from a
  // C string would turn into an empty one.
  for (char byte : test.bytes) reads.emplace_back(1, byte);
  // For the six bytes of ESC [ 1 ; 5 A the last comes 100 ms after the first, four times the
  // timeout, and must still give Ctrl-Up.
  EXPECT_EQ(Decode(reads, test.erase, 0.02), test.keys);
}

// The generator replaces gtest's running numbers with row names, so a test can be picked by a name
// such as KeyDecoder/KeyDecoderCase.DecodesInOneRead/UpCsi and keeps that name when rows are
// inserted.
INSTANTIATE_TEST_SUITE_P(KeyDecoder, KeyDecoderCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// For tests that choose the time of each step. Time reaches the decoder only as an argument, so
// nothing here sleeps, and gtest builds a new fixture for each test, so decoder_ starts with
// nothing pending.
class KeyDecoderTiming : public testing::Test {
 protected:
  // Empties the queue as it reads, so a second call returns only the keys decoded since the first.
  Keys Take() {
    Keys keys;
    TakeAll(decoder_, keys);
    return keys;
  }

  KeyDecoder decoder_;
};

TEST_F(KeyDecoderTiming, LoneEscIsEscAtItsDeadline) {
  decoder_.Feed("\x1b", 1.0);
  // No key may come out yet, because the ESC could still be the start of a sequence or of an Alt
  // key.
  EXPECT_FALSE(decoder_.HasKey());
  // This has to be ASSERT, as the next line dereferences the optional and that is undefined when
  // it is empty.
  ASSERT_TRUE(decoder_.Deadline().has_value());
  EXPECT_DOUBLE_EQ(*decoder_.Deadline(), 1.0 + kEscapeTimeoutSeconds);
  decoder_.Advance(1.0 + kEscapeTimeoutSeconds / 2);
  EXPECT_FALSE(decoder_.HasKey());
  // Passing back the decoder's own value, instead of computing it again, keeps rounding from
  // landing just short of the deadline.
  decoder_.Advance(*decoder_.Deadline());
  EXPECT_EQ(Take(), Keys{kKeyEsc});
  EXPECT_EQ(decoder_.Deadline(), std::nullopt);
}

TEST_F(KeyDecoderTiming, SequenceCompletedByALaterReadIsTheKey) {
  decoder_.Feed("\x1b", 1.0);
  // A call before the deadline must change nothing. If it gave up the ESC here, the [A that
  // follows would come out as two characters.
  decoder_.Advance(1.005);
  decoder_.Feed("[A", 1.010);
  EXPECT_EQ(Take(), Keys{kKeyUp});
  EXPECT_EQ(decoder_.Deadline(), std::nullopt);
}

TEST_F(KeyDecoderTiming, DeadlineCountsFromTheLastByte) {
  decoder_.Feed("\x1b", 1.0);
  decoder_.Feed("[", 1.02);
  EXPECT_DOUBLE_EQ(*decoder_.Deadline(), 1.02 + kEscapeTimeoutSeconds);
  // Tells the two ways of counting apart: from the first byte the deadline would be 1.025 and
  // already over, from the last it is 1.045. The ESC [ must therefore survive this call and be
  // completed by the A at 1.04.
  decoder_.Advance(1.03);
  decoder_.Feed("A", 1.04);
  EXPECT_EQ(Take(), Keys{kKeyUp});
}

// When the backend reads late, the pending ESC is settled before the bytes
// that came after the gap.
TEST_F(KeyDecoderTiming, ReadAfterTheDeadlineSettlesFirst) {
  decoder_.Feed("\x1b", 1.0);
  // There is no Advance in between, so Feed itself has to compare its time with the deadline
  // before it looks at the bytes: 1.030 is past 1.025.
  decoder_.Feed("[A", 1.0 + kEscapeTimeoutSeconds + 0.005);
  // The outer parentheses keep the preprocessor from splitting the braced list at its commas into
  // extra macro arguments; lists with a single key do without them.
  EXPECT_EQ(Take(), (Keys{kKeyEsc, '[', 'A'}));
}

// A letter within the delay makes Alt with the letter at once, also when it
// comes in a read of its own; after the delay the two are Esc and the letter.
TEST_F(KeyDecoderTiming, EscThenLetterInTimeIsAltLetterAndNeedsNoWait) {
  decoder_.Feed("\x1b", 1.0);
  decoder_.Feed("y", 1.005);
  // Taken without any Advance: the letter completes the key, so waiting for the deadline would
  // only add delay.
  EXPECT_EQ(Take(), Keys{AltKey('y')});
  EXPECT_EQ(decoder_.Deadline(), std::nullopt);
}

TEST_F(KeyDecoderTiming, EscThenLetterAfterTheDelayIsEscAndTheLetter) {
  decoder_.Feed("\x1b", 1.0);
  decoder_.Feed("y", 1.0 + kEscapeTimeoutSeconds + 0.001);
  EXPECT_EQ(Take(), (Keys{kKeyEsc, 'y'}));
}

// The delay is the documented 25 ms, measured here against fixed times and
// not against the constant, so a changed constant shows.
TEST(KeyDecoderDelay, IsTwentyFiveMilliseconds) {
  const struct {
    const char* what;
    std::string_view next;  // empty: only time passes
    // The ESC is fed at 1.0, so 1.0249 is 24.9 ms later. Staying 0.1 ms off the limit on either
    // side keeps floating-point rounding from deciding the result.
    double at;
    Keys keys;
  } cases[] = {
      {"nothing by 24.9 ms: still pending", "", 1.0249, {}},
      {"nothing by 25.1 ms: Esc", "", 1.0251, {kKeyEsc}},
      {"y at 24.9 ms: Alt-Y", "y", 1.0249, {AltKey('y')}},
      {"y at 25.1 ms: Esc and y", "y", 1.0251, {kKeyEsc, 'y'}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    // Must be new for each case, since the first one ends with its ESC still pending.
    KeyDecoder decoder;
    decoder.Feed("\x1b", 1.0);
    // Time passes either through Advance or through the Feed that brings the next byte, and both
    // paths must apply the same limit.
    if (test.next.empty()) {
      decoder.Advance(test.at);
    } else {
      decoder.Feed(test.next, test.at);
    }
    Keys keys;
    TakeAll(decoder, keys);
    EXPECT_EQ(keys, test.keys);
  }
}

TEST_F(KeyDecoderTiming, EscEscIsAltEscAtItsDeadline) {
  decoder_.Feed("\x1b\x1b", 1.0);
  // Two ESC bytes are held back as well, because a sequence may follow and take the second one:
  // ESC ESC [ A is Alt-Up, not Alt-Esc and more.
  EXPECT_FALSE(decoder_.HasKey());
  ASSERT_TRUE(decoder_.Deadline().has_value());
  decoder_.Advance(*decoder_.Deadline());
  EXPECT_EQ(Take(), Keys{kKeyAltEsc});
  EXPECT_EQ(decoder_.Deadline(), std::nullopt);
}

TEST_F(KeyDecoderTiming, IncompleteSequenceIsDroppedAtItsDeadline) {
  decoder_.Feed("\x1b[1;5", 1.0);
  decoder_.Advance(1.0 + kEscapeTimeoutSeconds);
  // Once a parameter has been read the remains are dropped without a key, unlike a bare ESC [,
  // which becomes Alt-[ at its deadline.
  EXPECT_FALSE(decoder_.HasKey());
  EXPECT_EQ(decoder_.Deadline(), std::nullopt);
  // Shows that the parser was reset too. Had the old bytes been kept, this A would complete ESC [
  // 1 ; 5 A and give Ctrl-Up.
  decoder_.Feed("A", 2.0);
  EXPECT_EQ(Take(), Keys{'A'});
}

TEST_F(KeyDecoderTiming, TruncatedUtf8IsDroppedAtItsDeadline) {
  decoder_.Feed("\xe2\x96", 1.0);
  decoder_.Advance(1.0 + kEscapeTimeoutSeconds);
  EXPECT_EQ(decoder_.Deadline(), std::nullopt);
  // 0x88 would have completed the block character 219 had it come in time. Now it is a stray
  // continuation byte and is dropped, and the x after it must survive.
  decoder_.Feed("\x88x", 2.0);
  EXPECT_EQ(Take(), Keys{'x'});
}

TEST_F(KeyDecoderTiming, NothingPendingHasNoDeadline) {
  EXPECT_EQ(decoder_.Deadline(), std::nullopt);
  // Taking from an empty queue is allowed and gives kNoKey; the keys fed afterwards must not be
  // disturbed by it.
  EXPECT_EQ(decoder_.TakeKey(), kNoKey);
  decoder_.Feed("ab\x1b[A\xc3\xa9", 1.0);
  // The last two bytes form a complete character, so nothing is left to wait for even though the
  // input ends in a multi-byte one.
  EXPECT_EQ(decoder_.Deadline(), std::nullopt);
  EXPECT_EQ(Take(), (Keys{'a', 'b', kKeyUp, 130}));
  EXPECT_EQ(decoder_.TakeKey(), kNoKey);
}

// Random input, biased towards the bytes of escape sequences and UTF-8: the
// keys never depend on how the bytes are split, and each is a documented key.
TEST(KeyDecoderProperty, RandomInputIsSplitIndependentAndGivesDocumentedKeys) {
  // Each piece is one byte, so complete sequences, broken ones and interrupted ones arise by
  // chance. The NUL needs the explicit constructor, because a "\0" literal would become an empty
  // string.
  const std::vector<std::string> pieces = {
      "\x1b", "[", "O", "1", "2", "3", "5",    "7",    ";",    "~",    "$",    "^",    "@",
      "A",    "P", "H", "a", "?", " ", "\xc3", "\xa9", "\xe2", "\x96", "\x88", "\x7f", std::string(1, '\0'),
      "\r"};
  // The fixed seed repeats the same inputs on each run with a given standard library, so a failure
  // can be reproduced.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> pieceCount(1, 40);
  // The upper bound of this distribution is inclusive, hence the size minus one.
  std::uniform_int_distribution<std::size_t> pieceIndex(0, pieces.size() - 1);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::uniform_int_distribution<int> percent(0, 99);
  // Kept below the 25 ms timeout; a longer gap would rightly settle pending input and make the
  // split keys differ from the whole ones.
  std::uniform_real_distribution<double> gap(0.0, 0.024);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    for (int count = pieceCount(random); count > 0; --count) {
      // About one byte in ten is drawn from the full range, which brings in values the pieces
      // lack, such as invalid UTF-8 lead bytes.
      bytes += percent(random) < 10 ? std::string(1, static_cast<char>(anyByte(random))) : pieces[pieceIndex(random)];
    }
    Keys whole = Decode({bytes});
    for (KeyCode key : whole) {
      // Also rules out kNoKey in the queue, since IsPcKey(0) is false.
      EXPECT_TRUE(IsPcKey(key)) << key << " " << testing::PrintToString(bytes);
    }
    // Decode is not used for this half because it spaces its reads evenly, while here both the
    // lengths and the gaps vary.
    KeyDecoder decoder;
    Keys split;
    double now = 0;
    for (std::size_t start = 0; start < bytes.size();) {
      // One to four bytes for each read, equally likely because 100 is divisible by 4.
      std::size_t length = 1 + static_cast<std::size_t>(percent(random)) % 4;
      // substr shortens the last read to what is left. Start may then step past the end, which
      // simply finishes the loop.
      decoder.Feed(std::string_view(bytes).substr(start, length), now);
      TakeAll(decoder, split);
      start += length;
      now += gap(random);
    }
    if (std::optional<double> deadline = decoder.Deadline()) decoder.Advance(*deadline);
    TakeAll(decoder, split);
    // ASSERT stops at the first differing round, so the report shows one input and not a long run
    // of follow-up failures.
    ASSERT_EQ(split, whole) << testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace glowpad
