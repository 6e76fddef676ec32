// SPDX-License-Identifier: MIT
// The field editor, one call at a time, on the in-memory console.
#include <gtest/gtest.h>

#include "memory_console.h"
#include "console/terminal/key_decoder.h"
#include "editor/field_editor.h"
#include "key_script.h"

namespace glowpad {
namespace {

// Screen columns count from 1 and both ends belong to the field, so it is 47 - 28 + 1 = 20 cells
// wide. The character at index n of the text is in column 28 + n: a cursor in column 30 is on the
// third one.
constexpr int kLeft = 28;
constexpr int kRight = 47;
constexpr int kRow = 12;

// Holds what a caller keeps between two calls of the editor. Nothing is reset by Call, so a second
// Call goes on with the text, the mode and the cursor that the first one left.
struct EditorRun {
  MemoryConsole console;
  EditorState state;
  std::string text;
  KeyCode key = 0;

  EditorRun(std::string initial, int startColumn, bool insertMode = false) : text(std::move(initial)) {
    state.insertMode = insertMode;
    // Colours 0 and 7 are the two halves of attribute 70h, which the tests expect in the field's
    // cells.
    console.SetColors(0, 7);
    // The editor is not told where to start: it takes the column from the cursor, so the cursor
    // has to be placed before the first Call.
    console.MoveCursor(kRow, startColumn);
  }
  // The keys are queued before the editor starts, because it goes on reading until a key ends the
  // call. Such a key has to be among them, or already in the queue.
  void Call(const KeyScript& keys, FieldCharacters accepted = kAnyCharacters) {
    PressKeys(console, keys);
    // The editor changes text and state in place and returns the key that ended the call.
    key = EditField(console, state, text, kLeft, kRight, accepted);
  }
  // Column 28 is index 27 of the row. All 20 cells are taken, so this also shows the blanks that
  // the returned text leaves off.
  std::string FieldCells() const { return console.screen().RowText(kRow).substr(kLeft - 1, 20); }
};

// The first five members set up the call and the others say what it must leave behind. Keys with a
// character come back as its code, 13 for Enter; the PC's extended keys come back negative, such
// as -75 for Left.
struct Case {
  const char* name;
  std::string initial;
  int startColumn;
  bool insertMode;
  KeyScript keys;
  std::string text;  // returned text
  KeyCode key;       // returned key
  int cursorColumn;  // where the cursor is left
  bool cursorVisible;
  std::string cells;  // the field's 20 cells afterwards
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Exactly as long as the field, so an insertion has to push a letter out.
const std::string kFull = "ABCDEFGHIJKLMNOPQRST";

// The blanks are added before the cut, so a short text is filled up to 20 cells and a full one
// stays as it is.
std::string Pad(const std::string& s) { return (s + std::string(20, ' ')).substr(0, 20); }

class EditFieldCases : public ::testing::TestWithParam<Case> {};

TEST_P(EditFieldCases, LeavesTextKeyCursorAndCells) {
  const Case& c = GetParam();
  // Each case has its own run, so an insert mode switched on in one cannot reach the next.
  EditorRun run(c.initial, c.startColumn, c.insertMode);
  run.Call(c.keys);
  EXPECT_EQ(run.text, c.text);
  EXPECT_EQ(run.key, c.key);
  // The cursor can be left one column outside the field: in 48 after a character typed in the last
  // position, in 27 after Backspace in the first. In both cases it is hidden.
  EXPECT_EQ(run.console.screen().CursorDisplayColumn(), c.cursorColumn);
  EXPECT_EQ(run.console.screen().CursorRow(), kRow);
  EXPECT_EQ(run.console.screen().CursorVisible(), c.cursorVisible);
  EXPECT_EQ(run.FieldCells(), Pad(c.cells));
  // Keys still queued mean that an earlier key ended the call, which the text alone might not
  // show.
  EXPECT_EQ(run.console.PendingKeys(), 0u) << "the call ended before its last key";
  // Blank cells are checked as well: the field is drawn over its full width, however short the
  // text.
  for (int column = kLeft; column <= kRight; ++column)
    EXPECT_EQ(run.console.screen().At(kRow, column).attribute, 0x70) << column;
}

// In "ABCDEFG" column 32 is on the E. Backspace there blanks the D when overwriting, "ABC EFG",
// and takes it out when inserting, "ABCEFG". End goes one past the last letter, to column 30 for
// "AB", but stays in 47 when the field is full. A start column outside the field is moved to the
// nearer edge: 60 becomes 47, so Z is put after "abc" and 16 blanks. The path is cut to its first
// 20 characters even though Enter is the only key.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditFieldCases,
    ::testing::Values(
        Case{"FiveLettersThenEnter", "", kLeft, false, Keys({"HELLO", kKeyEnter}), "HELLO", 13, 33, true, "HELLO"},
        Case{"OverwriteReplaces", "abcdef", 30, false, Keys({"XY", kKeyEnter}), "abXYef", 13, 32, true, "abXYef"},
        Case{"InsertPushesRight", "abcdef", 30, true, Keys({"XY", kKeyEnter}), "abXYcdef", 13, 32, true, "abXYcdef"},
        Case{"InsertIntoFullFieldLosesLast", kFull, kLeft, true, Keys({"x", kKeyEnter}), "x" + kFull.substr(0, 19), 13,
             29, true, "x" + kFull.substr(0, 19)},
        Case{"InsertInLastPositionOverwrites", kFull, kRight, true, Keys({"x"}), kFull.substr(0, 19) + "x", 'x', 48,
             false, kFull.substr(0, 19) + "x"},
        Case{"TwentyFirstCharacterReplacesLast", kFull, kRight, false, Keys({"z"}), kFull.substr(0, 19) + "z", 'z', 48,
             false, kFull.substr(0, 19) + "z"},
        Case{"BackspaceOverwriteBlanks", "ABCDEFG", 32, false, Keys({kKeyBackspace, kKeyEnter}), "ABC EFG", 13, 31,
             true, "ABC EFG"},
        Case{"BackspaceInsertDeletes", "ABCDEFG", 32, true, Keys({kKeyBackspace, kKeyEnter}), "ABCEFG", 13, 31, true,
             "ABCEFG"},
        Case{"BackspaceInFirstPositionEnds", "ABC", kLeft, false, Keys({kKeyBackspace}), "ABC", 8, 27, false, "ABC"},
        Case{"DelInLastPositionBlanksIt", kFull, kRight, false, Keys({kKeyDel, kKeyEnter}), kFull.substr(0, 19), 13, 47,
             true, kFull.substr(0, 19)},
        Case{"DelInFirstPositionShiftsLeft", "ABC", kLeft, true, Keys({kKeyDel, kKeyEnter}), "BC", 13, 28, true, "BC"},
        Case{"EndAfterTwoLetters", "AB", kLeft, false, Keys({kKeyEnd, kKeyEnter}), "AB", 13, 30, true, "AB"},
        Case{"EndAfterLetterBlankLetter", "A B", kLeft, false, Keys({kKeyEnd, kKeyEnter}), "A B", 13, 31, true, "A B"},
        Case{"EndInFullField", kFull, kLeft, false, Keys({kKeyEnd, kKeyEnter}), kFull, 13, 47, true, kFull},
        Case{"EndInBlankField", "", 40, false, Keys({kKeyEnd, kKeyEnter}), "", 13, 28, true, ""},
        Case{"HomeThenType", "abc", 31, false, Keys({kKeyHome, "X", kKeyEnter}), "Xbc", 13, 29, true, "Xbc"},
        Case{"LeftInFirstPositionEnds", "abc", kLeft, false, Keys({kKeyLeft}), "abc", -75, 28, true, "abc"},
        Case{"RightInLastPositionEnds", "abc", kRight, false, Keys({kKeyRight}), "abc", -77, 47, true, "abc"},
        Case{"LeftRightMove", "abc", 30, false, Keys({kKeyLeft, kKeyLeft, kKeyRight, "Z", kKeyEnter}), "aZc", 13, 30,
             true, "aZc"},
        Case{"EscKeepsEdits", "abc", kLeft, false, Keys({"XY", kKeyEsc}), "XYc", 27, 30, true, "XYc"},
        Case{"TrailingBlanksDroppedLeadingKept", "", kLeft, false, Keys({"  A  ", kKeyEnter}), "  A", 13, 33, true,
             "  A"},
        Case{"AllBlankGivesEmpty", "ab", kLeft, false, Keys({"  ", kKeyEnter}), "", 13, 30, true, ""},
        Case{"LongTextCutToWidthAtOnce", "C:\\DIR\\SUB\\ABCDEFGH.SYX", kLeft, false, Keys({kKeyEnter}),
             "C:\\DIR\\SUB\\ABCDEFGH.", 13, 28, true, "C:\\DIR\\SUB\\ABCDEFGH."},
        Case{"TabEndsUnchanged", "abc", 29, false, Keys({"\t"}), "abc", 9, 29, true, "abc"},
        Case{"CtrlCEndsUnchanged", "abc", 29, false, Keys({"\x03"}), "abc", 3, 29, true, "abc"},
        Case{"Char255Ends", "abc", 29, false, Keys({"\xff"}), "abc", 255, 29, true, "abc"},
        Case{"Char127IsTyped", "abc", 29, false, Keys({"\x7f", kKeyEnter}),
             "a\x7f"
             "c",
             13, 30, true,
             "a\x7f"
             "c"},
        Case{"UpEnds", "abc", 29, false, Keys({kKeyUp}), "abc", -72, 29, true, "abc"},
        Case{"DownEnds", "abc", 29, false, Keys({kKeyDown}), "abc", -80, 29, true, "abc"},
        Case{"PgUpEnds", "abc", 29, false, Keys({kKeyPgUp}), "abc", -73, 29, true, "abc"},
        Case{"PgDnEnds", "abc", 29, false, Keys({kKeyPgDn}), "abc", -81, 29, true, "abc"},
        Case{"FunctionKeyEnds", "abc", 29, false, Keys({kKeyF1}), "abc", -59, 29, true, "abc"},
        Case{"CtrlRightEnds", "abc", 29, false, Keys({kKeyCtrlRight}), "abc", -116, 29, true, "abc"},
        Case{"AltHomeEnds", "abc", 29, false, Keys({kKeyAltHome}), "abc", -151, 29, true, "abc"},
        Case{"AltLetterEnds", "abc", 29, false, Keys({AltKey('y')}), "abc", -21, 29, true, "abc"},
        Case{"StartColumnRightOfFieldClampsToLast", "abc", 60, false,
             Keys({
                 "Z",
             }),
             "abc" + std::string(16, ' ') + "Z", 'Z', 48, false, "abc" + std::string(16, ' ') + "Z"},
        Case{"StartColumnLeftOfFieldClampsToFirst", "abc", 5, false, Keys({"Z", kKeyEnter}), "Zbc", 13, 29, true,
             "Zbc"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(EditField, EntrySoundsTwoTonesDrawsTheFieldAndShowsTheUnderlineCursor) {
  EditorRun run("", kLeft);
  // Queued directly, so the empty script passed to Call adds nothing and this Enter ends the call.
  run.console.PressKey(kKeyEnter);
  run.Call({});
  ASSERT_EQ(run.console.Tones().size(), 2u);
  EXPECT_EQ(run.console.Tones()[0].frequency, 1000);
  // Some 5.5 ms, and some 16.5 ms for the second tone. The durations are fractions, hence the
  // comparison within a tolerance.
  EXPECT_NEAR(run.console.Tones()[0].seconds, 0.1 / 18.2, 1e-6);
  EXPECT_EQ(run.console.Tones()[1].frequency, 800);
  EXPECT_NEAR(run.console.Tones()[1].seconds, 0.3 / 18.2, 1e-6);
  EXPECT_EQ(run.FieldCells(), std::string(20, ' '));
  EXPECT_EQ(run.console.screen().CursorShape(), (CursorLines{6, 7}));
  EXPECT_TRUE(run.console.screen().CursorVisible());
  // Nothing outside the field was drawn.
  EXPECT_EQ(run.console.screen().At(kRow, kLeft - 1).attribute, 0x07);
  // Columns 27 and 48 are the nearest cells on either side. They keep 07h, where the field has
  // 70h.
  EXPECT_EQ(run.console.screen().At(kRow, kRight + 1).attribute, 0x07);
}

TEST(EditField, CursorShapesFollowModeAndDisplay) {
  struct Case {
    bool monochrome;
    bool insert;
    CursorLines lines;
  };
  for (const Case& c : {Case{false, false, {6, 7}}, Case{false, true, {3, 7}}, Case{true, false, {11, 12}},
                        Case{true, true, {6, 12}}}) {
    EditorRun run("", kLeft, c.insert);
    // The display has to be set before the call, because the editor chooses the shape while it
    // runs.
    run.console.SetMonochrome(c.monochrome);
    run.Call(Keys({kKeyEnter}));
    EXPECT_EQ(run.console.screen().CursorShape(), c.lines) << c.monochrome << c.insert;
  }
}

TEST(EditField, InsTogglesModeAndShapeAndTheModeLastsAcrossCalls) {
  EditorRun run("ab", kLeft);
  // Ins changes the mode only. The text stays "ab" and the call goes on until Enter.
  run.Call(Keys({kKeyIns, kKeyEnter}));
  EXPECT_TRUE(run.state.insertMode);
  EXPECT_EQ(run.console.screen().CursorShape(), (CursorLines{3, 7}));
  EXPECT_EQ(run.text, "ab");

  // A new call (the other field) opens with the insert cursor at once.
  run.console.MoveCursor(20, kLeft);
  // The X goes in front of "ab". Had the mode been lost between the calls, it would have replaced
  // the a and given "Xb".
  run.Call(Keys({"X", kKeyEnter}));
  EXPECT_EQ(run.text, "Xab");
  EXPECT_EQ(run.console.screen().CursorShape(), (CursorLines{3, 7}));

  // Two presses cancel out, so both the mode and the shape have to be back where they were.
  run.Call(Keys({kKeyIns, kKeyIns, kKeyEnter}));
  EXPECT_TRUE(run.state.insertMode);
  EXPECT_EQ(run.console.screen().CursorShape(), (CursorLines{3, 7}));
}

TEST(EditField, SevenBitFieldEndsOnCharactersAboveTilde) {
  // Unsigned, so that 130 and 254 stay positive as key codes; a negative one would stand for an
  // extended key.
  for (unsigned char c :
       {static_cast<unsigned char>(127), static_cast<unsigned char>(130), static_cast<unsigned char>(254)}) {
    EditorRun run("abc", 29);
    // With kAnyCharacters 127 is typed like a letter, as Char127IsTyped shows. Here it ends the
    // call and leaves the text alone.
    run.Call({static_cast<KeyCode>(c)}, kSevenBitCharacters);
    EXPECT_EQ(run.key, c);
    EXPECT_EQ(run.text, "abc");
    EXPECT_EQ(run.FieldCells(), Pad("abc"));
  }
  EditorRun run("abc", 29);
  // The tilde, 126, is the highest character that this kind of field still takes.
  run.Call(Keys({"~", kKeyEnter}), kSevenBitCharacters);
  EXPECT_EQ(run.text, "a~c");
}

TEST(EditField, CallersLoopStopsAtTheEdgesWithTonesEachTime) {
  // The callers call again on every key they do not act on; the position comes
  // from the cursor's column each time.
  EditorRun run("", kLeft);
  // Backspace in column 28 ends the first call with the cursor in 27, and the second call starts
  // at 28 again. It types ABC, goes back with three Lefts and ends on the fourth. The fifth Left
  // ends the third call at once, and the x in the last call replaces the A.
  PressKeys(run.console,
            Keys({kKeyBackspace, "ABC", kKeyLeft, kKeyLeft, kKeyLeft, kKeyLeft, kKeyLeft, "x", kKeyEnter}));
  int calls = 0;
  do {
    run.key = EditField(run.console, run.state, run.text, kLeft, kRight);
    ++calls;
  } while (run.key != kKeyEnter);
  EXPECT_EQ(run.text, "xBC");
  EXPECT_EQ(calls, 4);  // Backspace at 1, Left at 1 twice, then Enter
  // Two tones for each of the four calls.
  EXPECT_EQ(run.console.Tones().size(), 8u);
}

TEST(EditField, TypingPastTheEndKeepsReplacingTheLastCharacter) {
  EditorRun run(kFull.substr(0, 19), kLeft);
  // End goes to column 47, the only free cell. The 1 fills it and ends the call with the cursor in
  // 48; the next two calls start at 47 again, where 2 and then 3 replace it. Enter needs a fourth
  // call.
  PressKeys(run.console, Keys({kKeyEnd, "123", kKeyEnter}));
  do {
    run.key = EditField(run.console, run.state, run.text, kLeft, kRight);
  } while (run.key != kKeyEnter);
  EXPECT_EQ(run.text, kFull.substr(0, 19) + "3");
  EXPECT_EQ(run.console.screen().CursorDisplayColumn(), 47);
}

// The change notification: once for each key that changed the field's text,
// with the text as it would be handed back; never for moves, mode changes,
// keys that change nothing, or the key that ends the call.
TEST(EditField, TellsOfEveryChangeOfTheTextAndOfNothingElse) {
  EditorRun run("", kLeft);
  std::vector<std::string> told;
  // A string_view does not own its characters, so each text is copied into a string that can still
  // be compared after the call.
  const FieldChanged changed = [&told](std::string_view text) { told.emplace_back(text); };
  // A and B are told, the second B is not. Del at Home leaves "B", and Del past the end changes
  // nothing. After Ins the blank pushes the B right, which gives " B" with the leading blank kept,
  // and Backspace takes it out again: five texts in all.
  PressKeys(run.console, Keys({"AB", kKeyLeft, "B",                  // the same character again
                               kKeyHome, kKeyDel, kKeyEnd, kKeyDel,  // Del on a blank
                               kKeyIns, kKeyHome, " ", kKeyBackspace, kKeyEnter}));
  run.key = EditField(run.console, run.state, run.text, kLeft, kRight, kAnyCharacters, changed);
  EXPECT_EQ(told, (std::vector<std::string>{"A", "AB", "B", " B", "B"}));
  EXPECT_EQ(run.text, "B");

  // A character typed into the last position ends the call, and is told.
  told.clear();
  // One letter short of full, so End goes to the last position and Z is typed there.
  EditorRun full(kFull.substr(0, 19), kLeft);
  PressKeys(full.console, Keys({kKeyEnd, "Z"}));
  full.key = EditField(full.console, full.state, full.text, kLeft, kRight, kAnyCharacters, changed);
  EXPECT_EQ(full.key, 'Z');
  EXPECT_EQ(told, (std::vector<std::string>{kFull.substr(0, 19) + "Z"}));
}

// What the terminal sends for modified cursor keys and Alt with a letter
// reaches the field as the PC's own keys: none of them moves the cursor or
// changes the text; each ends the call and the callers' loop calls again.
TEST(EditField, ModifiedKeysFromTheTerminalNeitherMoveNorEdit) {
  const std::string bytes =
      "\x1b[1;5C"
      "\x1b[1;5D"
      "\x1b[1;5H"
      "\x1b[1;5F"
      "\x1b[1;3D"  // xterm Ctrl and Alt
      "\x1b[1;2D"
      "\x1b[1;6C"
      "\x1b[c"  // Shift, Ctrl-Shift: no key
      "\x1bOc"
      "\x1b\x1b[D"  // rxvt Ctrl-Right, Alt-Left
      "\x1by"
      "\x1bY"
      "\x1b[3;5~"  // Alt-y, Alt-Y, Ctrl-Del
      "\r";
  KeyDecoder decoder;
  // All the bytes are decoded first and the resulting keys queued, so the editor sees key codes
  // and no escape sequences.
  decoder.Feed(bytes, 1.0);
  EditorRun run("abc", 29);
  while (decoder.HasKey()) run.console.PressKey(decoder.TakeKey());

  std::vector<int> returned;
  do {
    // No key before the final Enter is acted on, so each call takes one key from the queue and
    // returns it.
    run.key = EditField(run.console, run.state, run.text, kLeft, kRight);
    returned.push_back(run.key);
  } while (run.key != kKeyEnter);
  // Eleven keys come from fourteen sequences, since the two Shift forms and the Ctrl-Shift one
  // give none. Terminals that write the same key differently agree: -116 and -155 each come twice,
  // and Alt-y and Alt-Y are both -21.
  EXPECT_EQ(returned, (std::vector<int>{-116, -115, -119, -117, -155, -116, -155, -21, -21, -147, 13}));
  EXPECT_EQ(run.text, "abc");
  EXPECT_EQ(run.FieldCells(), Pad("abc"));
  // Still in the start column after eleven calls, each of which took its position from the cursor.
  EXPECT_EQ(run.console.screen().CursorDisplayColumn(), 29);
}

}  // namespace
}  // namespace glowpad
