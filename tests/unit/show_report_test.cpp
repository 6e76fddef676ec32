// SPDX-License-Identifier: MIT
#include "sysex/show_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "song_bytes.h"
#include "sysex/control_messages.h"
#include "sysex/dot_picture.h"
#include "sysex/midi_file_writer.h"

namespace glowpad::sysex {
namespace {

// Feeds files built in memory to ShowReport and compares the text, the verdict and the fault with
// what is expected. Show is the way in: it drives one report through Feed and Finish and returns
// what came out as a Shown. ExpectReports runs a table of ReportCase through Show, first in one
// piece and then cut in two at each possible place, so what the report keeps between calls to Feed
// is held to the same expectations. Tests about stopping early or being interrupted drive
// ShowReport by hand, because they look at it between calls. The shared constants and text
// builders pair a message's bytes with its part of a report.
struct Shown {
  std::string text;
  // The verdict on the whole file. False with an empty fault means that the file was read but
  // holds a message that is not valid, or is a raw file with no message in it.
  bool valid;
  // Why the file could not be read, or read on; empty otherwise. It stays out of text, where the
  // summary says at most that the rest cannot be read.
  std::string fault;
};

// Gives the pieces to one report in order, as a caller reading a file in blocks would, and joins
// the text from each call. The spans only point at the bytes, so the caller's buffers must live
// until Show returns.
Shown Show(const std::string& name, const std::vector<std::span<const std::uint8_t>>& pieces) {
  ShowReport report(name);
  Shown shown;
  ReportText text;
  for (std::span<const std::uint8_t> piece : pieces) {
    report.Feed(piece, text);
    shown.text += text.view();
    // What was just copied is dropped, so that the next call's text is not added to shown.text
    // together with the old.
    text.clear();
  }
  // The end of the input has to be announced: a message still without its F7 can only be judged
  // now, and the summary line depends on the last piece. The verdict and the fault are therefore
  // read after Finish.
  report.Finish(text);
  shown.text += text.view();
  shown.valid = report.valid();
  shown.fault = report.fault();
  return shown;
}

// The whole file as one piece. An empty file still makes one Feed call with an empty span, not
// none.
Shown Show(const std::string& name, const Bytes& file) { return Show(name, {std::span(file)}); }

// HELLO's part of a report, after the heading that says where it is.
std::string HelloText(const std::string& heading) {
  // The heading comes from the caller because a raw file gives a byte offset and a MIDI file a
  // time, track and tick; the rest is the same for both. The checksum 6C can be worked out by
  // hand: the address 20 00 00 and the letters add up to 404, which leaves 20 after division by
  // 128, and 128 - 20 = 108 = 6Ch. The 15 bytes are 8 up to the address, 5 letters, the checksum
  // and F7.
  return "  " + heading +
         ": 15 bytes, valid\n"
         "    bytes      F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7\n"
         "    maker      Roland (41h)\n"
         "    device ID  10h (unit 17)\n"
         "    model      MT-32 (16h)\n"
         "    command    DT1 (12h)\n"
         "    address    20 00 00 (display text)\n"
         "    data       5 bytes\n"
         "    checksum   ok\n"
         "    display    +--------------------+\n"
         "               |HELLO               |\n"
         "               +--------------------+\n"
         "               units with control ROM 2.x keep the rest of the previous message; --pad avoids it\n";
}
// HELLO as the first thing in a raw file, the place it has in several tests below.
const std::string kHelloText = HelloText("message 1 at byte 0");

// HI's part of a report, after its heading.
std::string HiText(const std::string& heading) {
  // Address and letters add up to 32 + 72 + 73 = 177, or 49 over 128, so the checksum is 128 - 49
  // = 79 = 4Fh. The same sum gives the "expected 4F" in the case where the file has 50 instead.
  return "  " + heading +
         ": 12 bytes, valid\n"
         "    bytes      F0 41 10 16 12 20 00 00 48 49 4F F7\n"
         "    maker      Roland (41h)\n"
         "    device ID  10h (unit 17)\n"
         "    model      MT-32 (16h)\n"
         "    command    DT1 (12h)\n"
         "    address    20 00 00 (display text)\n"
         "    data       2 bytes\n"
         "    checksum   ok\n"
         "    display    +--------------------+\n"
         "               |HI                  |\n"
         "               +--------------------+\n"
         "               units with control ROM 2.x keep the rest of the previous message; --pad avoids it\n";
}

// 5Ch, 7Ch, 7Eh, 7Fh and sixteen A: 20 characters, checksum 7Bh.
const Bytes kSignsMessage =
    Join({{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x5C, 0x7C, 0x7E, 0x7F}, Bytes(16, 'A'), {0x7B, 0xF7}});

// HELLO as GS display text: padded to 32, checksum 1Ch.
const Bytes kGsHello =
    Join({{0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 'H', 'E', 'L', 'L', 'O'}, Bytes(27, ' '), {0x1C, 0xF7}});

// The dot picture with one dot in each corner, its bytes written out.
Bytes CornersData() {
  Bytes data(64, 0x00);
  // Four bytes of 10h add up to 40h, and the address 10 01 00 adds 11h, so the checksum of the
  // message below is 80h - 51h = 2Fh. The picture is symmetrical and would look the same with its
  // sides swapped; the diagonals in a later test are what tells them apart.
  data[0] = data[15] = data[48] = data[63] = 0x10;
  return data;
}
// Eight bytes before the data, 64 of data, the checksum and F7: 74 bytes. One case cuts off the
// last two to put a wrong checksum there, so these must stay at the end.
const Bytes kCornersPicture = Join({{0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x01, 0x00}, CornersData(), {0x2F, 0xF7}});

// How a report draws a picture with one dot in each corner; `note` follows
// its first row.
std::string CornersDrawn(const std::string& note = "") {
  // A line of text stands for two rows of dots, so 16 rows take 8 lines: a dot in row 0 is an
  // upper half block in the first line, one in row 15 a lower half block in the last. The SC-55
  // picture and the XG bitmap share this drawing although their bytes differ.
  return "    picture    +----------------+\n"
         "               |\u2580              \u2580|" +
         note +
         "\n"
         "               |                |\n"
         "               |                |\n"
         "               |                |\n"
         "               |                |\n"
         "               |                |\n"
         "               |                |\n"
         "               |\u2584              \u2584|\n"
         "               +----------------+\n";
}

// One file and what its report must be. The members are filled by position in the tables, so their
// order matters; fault comes last, where its default lets a case without one leave it out.
struct ReportCase {
  const char* name;
  // Part of the input, not just a label: it heads and ends the report, and an extension such as
  // .mid makes a file that does not start with MThd a fault instead of raw bytes.
  std::string fileName;
  Bytes file;
  std::string text;
  // Not the same as having no fault. A bad checksum gives false with no fault, and a MIDI file
  // without any message gives true, while a raw file without one gives false.
  bool valid;
  std::string fault = "";
};

// Built on the first call, when the test runs, from the constants above. Some numbers to check by
// hand: a request's size has 7 bits to a byte, so 00 01 00 is 1 * 128 = 128 bytes and 00 00 14 is
// 20. In bulk.syx, 3 of the 40 zeros are the address, which leaves 37 data bytes, and a sum of 0
// expects the checksum 00, not 80h. Messages too long for the line show their first 24 and last 4
// bytes. In SONG.MIDI, tick 96 at 96 ticks a quarter note is 0.5 s at the default tempo.
const std::vector<ReportCase>& ReportCases() {
  static const std::vector<ReportCase> cases = {
      {"the program's own file", "HELLO.SYX", kHello,
       std::string("HELLO.SYX\n") + kHelloText + "HELLO.SYX: 1 message, valid\n", true},
      {"the unit's own signs, 20 characters: no note", "signs.syx", kSignsMessage,
       "signs.syx\n"
       "  message 1 at byte 0: 30 bytes, valid\n"
       "    bytes      F0 41 10 16 12 20 00 00 5C 7C 7E 7F 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 7B F7\n"
       "    maker      Roland (41h)\n"
       "    device ID  10h (unit 17)\n"
       "    model      MT-32 (16h)\n"
       "    command    DT1 (12h)\n"
       "    address    20 00 00 (display text)\n"
       "    data       20 bytes\n"
       "    checksum   ok\n"
       "    display    +--------------------+\n"
       "               |\u00A5\u00A6\u2192\u2190AAAAAAAAAAAAAAAA|\n"
       "               +--------------------+\n"
       "signs.syx: 1 message, valid\n",
       true},
      {"junk, a bad checksum, a message cut by the end of the file", "mixed.syx",
       Join({kHello,
             {0x01, 0x02},
             {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x49, 0x50, 0xF7},
             {0xF0, 0x41, 0x10}}),
       std::string("mixed.syx\n") + kHelloText +
           "  junk at byte 15: 2 bytes: 01 02\n"
           "  message 2 at byte 17: 12 bytes, not valid\n"
           "    bytes      F0 41 10 16 12 20 00 00 48 49 50 F7\n"
           "    maker      Roland (41h)\n"
           "    device ID  10h (unit 17)\n"
           "    model      MT-32 (16h)\n"
           "    command    DT1 (12h)\n"
           "    address    20 00 00 (display text)\n"
           "    data       2 bytes\n"
           "    checksum   bad (expected 4F)\n"
           "    display    +--------------------+\n"
           "               |HI                  |  a unit refuses it: checksum bad (expected 4F)\n"
           "               +--------------------+\n"
           "               units with control ROM 2.x keep the rest of the previous message; --pad avoids it\n"
           "  message 3 at byte 29: 3 bytes, not valid\n"
           "    bytes      F0 41 10\n"
           "    maker      Roland (41h)\n"
           "    device ID  10h (unit 17)\n"
           "    problem    missing F7: the file ends first\n"
           "mixed.syx: 3 messages, 2 not valid; 2 bytes between messages ignored\n",
       false},
      {"a status byte and the next F0 cut messages", "cut.syx",
       Join({{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0xC8, 0x45, 0xF7}, {0xF0, 0x7E, 0x7F}, kHello}),
       "cut.syx\n"
       "  message 1 at byte 0: 8 bytes, not valid\n"
       "    bytes      F0 41 10 16 12 20 00 00\n"
       "    maker      Roland (41h)\n"
       "    device ID  10h (unit 17)\n"
       "    model      MT-32 (16h)\n"
       "    command    DT1 (12h)\n"
       "    address    20 00 00 (display text)\n"
       "    problem    missing F7: the status byte C8h at byte 8 ends it (data bytes are 00 to 7F)\n"
       "  junk at byte 8: 3 bytes: C8 45 F7\n"
       "  message 2 at byte 11: 3 bytes, not valid\n"
       "    bytes      F0 7E 7F\n"
       "    maker      universal non-real-time (7Eh)\n"
       "    problem    missing F7: the F0 at byte 14 starts another message\n" +
           HelloText("message 3 at byte 14") + "cut.syx: 3 messages, 2 not valid; 3 bytes between messages ignored\n",
       false},
      {"other makers and a long message, shortened", "bulk.syx",
       Join({{0xF0, 0x43, 0x10, 0x4C, 0xF7},
             {0xF0, 0x00, 0x20, 0x29, 0x01, 0xF7},
             {0xF0, 0x41, 0x10, 0x42, 0x12},
             Bytes(40, 0x00),
             {0x01, 0xF7}}),
       "bulk.syx\n"
       "  message 1 at byte 0: 5 bytes, valid\n"
       "    bytes      F0 43 10 4C F7\n"
       "    maker      Yamaha (43h)\n"
       "    device ID  10h (parameter change, device number 0)\n"
       "    model      XG (4Ch)\n"
       "  message 2 at byte 5: 6 bytes, valid\n"
       "    bytes      F0 00 20 29 01 F7\n"
       "    maker      00 20 29h\n"
       "  message 3 at byte 11: 47 bytes, not valid\n"
       "    bytes      F0 41 10 42 12 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ... 00 00 01 F7\n"
       "    maker      Roland (41h)\n"
       "    device ID  10h (unit 17)\n"
       "    model      GS (42h)\n"
       "    command    DT1 (12h)\n"
       "    address    00 00 00\n"
       "    data       37 bytes\n"
       "    checksum   bad (expected 00)\n"
       "bulk.syx: 3 messages, 1 not valid\n",
       false},
      {"requests give the size they ask for", "rq.syx",
       Join({{0xF0, 0x41, 0x10, 0x16, 0x11, 0x20, 0x00, 0x00, 0x00, 0x00, 0x14, 0x4C, 0xF7},
             {0xF0, 0x41, 0x10, 0x16, 0x11, 0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x77, 0xF7}}),
       "rq.syx\n"
       "  message 1 at byte 0: 13 bytes, valid\n"
       "    bytes      F0 41 10 16 11 20 00 00 00 00 14 4C F7\n"
       "    maker      Roland (41h)\n"
       "    device ID  10h (unit 17)\n"
       "    model      MT-32 (16h)\n"
       "    command    RQ1 (11h)\n"
       "    address    20 00 00\n"
       "    size       20 bytes asked for\n"
       "    checksum   ok\n"
       "  message 2 at byte 13: 13 bytes, valid\n"
       "    bytes      F0 41 10 16 11 08 00 00 00 01 00 77 F7\n"
       "    maker      Roland (41h)\n"
       "    device ID  10h (unit 17)\n"
       "    model      MT-32 (16h)\n"
       "    command    RQ1 (11h)\n"
       "    address    08 00 00\n"
       "    size       128 bytes asked for\n"
       "    checksum   ok\n"
       "rq.syx: 2 messages, all valid\n",
       true},
      {"a GS display text", "gs.syx", kGsHello,
       "gs.syx\n"
       "  message 1 at byte 0: 42 bytes, valid\n"
       "    bytes      F0 41 10 45 12 10 00 00 48 45 4C 4C 4F 20 20 20 20 20 20 20 20 20 20 20 ... 20 20 1C F7\n"
       "    maker      Roland (41h)\n"
       "    device ID  10h (unit 17)\n"
       "    model      SC-55 display (45h)\n"
       "    command    DT1 (12h)\n"
       "    address    10 00 00 (display text)\n"
       "    data       32 bytes\n"
       "    checksum   ok\n"
       "    display    +--------------------------------+\n"
       "               |HELLO                           |\n"
       "               +--------------------------------+\n"
       "               padded with blanks: some receivers then scroll the text off and blank the display; without "
       "--pad it goes as typed\n"
       "gs.syx: 1 message, valid\n",
       true},
      {"a GS display text shorter than 32, its own signs plain",
       "short-gs.syx",
       {0xF0, 0x41, 0x11, 0x45, 0x12, 0x10, 0x00, 0x00, 0x5C, 0x7E, 0x7F, 0x41, 0x56, 0xF7},
       "short-gs.syx\n"
       "  message 1 at byte 0: 14 bytes, valid\n"
       "    bytes      F0 41 11 45 12 10 00 00 5C 7E 7F 41 56 F7\n"
       "    maker      Roland (41h)\n"
       "    device ID  11h (unit 18)\n"
       "    model      SC-55 display (45h)\n"
       "    command    DT1 (12h)\n"
       "    address    10 00 00 (display text)\n"
       "    data       4 bytes\n"
       "    checksum   ok\n"
       "    display    +--------------------------------+\n"
       "               |\\~\u00B7A                            |\n"
       "               +--------------------------------+\n"
       "short-gs.syx: 1 message, valid\n",
       true},
      {"XG display letters on 2 lines of 16, and more than the display has", "xg.syx",
       Join({{0xF0, 0x43, 0x10, 0x4C, 0x06, 0x00, 0x00, 'H', 'E', 'L', 'L', 'O', 0xF7},
             {0xF0, 0x43, 0x13, 0x4C, 0x06, 0x00, 0x00},
             Bytes(40, 'A'),
             {0xF7}}),
       "xg.syx\n"
       "  message 1 at byte 0: 13 bytes, valid\n"
       "    bytes      F0 43 10 4C 06 00 00 48 45 4C 4C 4F F7\n"
       "    maker      Yamaha (43h)\n"
       "    device ID  10h (parameter change, device number 0)\n"
       "    model      XG (4Ch)\n"
       "    address    06 00 00 (display letters)\n"
       "    data       5 bytes\n"
       "    display    +----------------+\n"
       "               |HELLO           |\n"
       "               |                |\n"
       "               +----------------+\n"
       "  message 2 at byte 13: 48 bytes, valid\n"
       "    bytes      F0 43 13 4C 06 00 00 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 ... 41 41 41 F7\n"
       "    maker      Yamaha (43h)\n"
       "    device ID  13h (parameter change, device number 3)\n"
       "    model      XG (4Ch)\n"
       "    address    06 00 00 (display letters)\n"
       "    data       40 bytes\n"
       "    display    +----------------+\n"
       "               |AAAAAAAAAAAAAAAA|\n"
       "               |AAAAAAAAAAAAAAAA|\n"
       "               +----------------+\n"
       "               the display has 32 cells; the other 8 characters are not shown\n"
       "xg.syx: 2 messages, all valid\n",
       true},
      {"a dot picture: one dot in each corner", "corners.syx", kCornersPicture,
       "corners.syx\n"
       "  message 1 at byte 0: 74 bytes, valid\n"
       "    bytes      F0 41 10 45 12 10 01 00 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 10 ... 00 10 2F F7\n"
       "    maker      Roland (41h)\n"
       "    device ID  10h (unit 17)\n"
       "    model      SC-55 display (45h)\n"
       "    command    DT1 (12h)\n"
       "    address    10 01 00 (dot picture)\n"
       "    data       64 bytes\n"
       "    checksum   ok\n" +
           CornersDrawn() + "corners.syx: 1 message, valid\n",
       true},
      {"dot pictures: a bad checksum, and one byte short", "pictures.syx",
       Join({Bytes(kCornersPicture.begin(), kCornersPicture.end() - 2),
             {0x2E, 0xF7},
             {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x01, 0x00},
             Bytes(63, 0x00),
             {0x6F, 0xF7}}),
       "pictures.syx\n"
       "  message 1 at byte 0: 74 bytes, not valid\n"
       "    bytes      F0 41 10 45 12 10 01 00 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 10 ... 00 10 2E F7\n"
       "    maker      Roland (41h)\n"
       "    device ID  10h (unit 17)\n"
       "    model      SC-55 display (45h)\n"
       "    command    DT1 (12h)\n"
       "    address    10 01 00 (dot picture)\n"
       "    data       64 bytes\n"
       "    checksum   bad (expected 2F)\n" +
           CornersDrawn("  a unit refuses it: checksum bad (expected 2F)") +
           "  message 2 at byte 74: 73 bytes, valid\n"
           "    bytes      F0 41 10 45 12 10 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ... 00 00 6F F7\n"
           "    maker      Roland (41h)\n"
           "    device ID  10h (unit 17)\n"
           "    model      SC-55 display (45h)\n"
           "    command    DT1 (12h)\n"
           "    address    10 01 00 (dot picture)\n"
           "    data       63 bytes\n"
           "    checksum   ok\n"
           "    picture    not drawn: a dot picture has 64 bytes of data\n"
           "pictures.syx: 2 messages, 1 not valid\n",
       false},
      {"a zero-length raw file", "EMPTY.SYX", {}, "EMPTY.SYX\nEMPTY.SYX: no System Exclusive message\n", false},
      {"only junk",
       "junk.syx",
       {0x90, 0x3C, 0x40},
       "junk.syx\n  junk at byte 0: 3 bytes: 90 3C 40\njunk.syx: no System Exclusive message; 3 bytes between "
       "messages ignored\n",
       false},
      {"a MIDI file: times in the song", "song.mid", SysexSequenceFile({kHello, kHi}, 40),
       "song.mid\n" + HelloText("message 1 at 0.000 s (track 1, tick 0)") +
           HiText("message 2 at 0.040 s (track 1, tick 40)") + "song.mid: 2 messages, all valid\n",
       true},
      {"a MIDI file: a data byte above 7Fh, junk in an escape, running status", "SONG.MIDI",
       Join({Header(0, 1, 96),
             Track(Join({{0x00, 0x90, 0x3C, 0x40, 0x60, 0x3C, 0x00},
                         {0x00, 0xF0, 0x0A, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0xC8, 0x18, 0xF7},
                         {0x00, 0xF7, 0x02, 0xF3, 0x01},
                         kEndOfTrack}))}),
       "SONG.MIDI\n"
       "  message 1 at 0.500 s (track 1, tick 96): 11 bytes, not valid\n"
       "    bytes      F0 41 10 16 12 20 00 00 C8 18 F7\n"
       "    maker      Roland (41h)\n"
       "    device ID  10h (unit 17)\n"
       "    model      MT-32 (16h)\n"
       "    command    DT1 (12h)\n"
       "    address    20 00 00 (display text)\n"
       "    data       1 byte\n"
       "    checksum   ok\n"
       "    problem    the data byte C8h at byte 39 is above 7Fh\n"
       "  junk at 0.500 s (track 1, tick 96): 2 bytes: F3 01\n"
       "SONG.MIDI: 1 message, not valid; 2 bytes of F7 escapes outside messages\n",
       false},
      {"a MIDI file without SysEx", "plain.mid",
       Join({Header(0, 1, 96), Track(Join({{0x00, 0x90, 0x3C, 0x40}, kEndOfTrack}))}),
       "plain.mid\nplain.mid: no System Exclusive message\n", true},
      {"a zero-length MIDI file", "empty.mid", {}, "", false, "the file is empty"},
      {"a MIDI file cut after a message", "cut.mid",
       Join({Header(0, 1, 500),
             {'M', 'T', 'r', 'k', 0, 0, 0, 40, 0x00, 0xF0, 0x0E},
             Bytes(kHello.begin() + 1, kHello.end())}),
       "cut.mid\n" + HelloText("message 1 at 0.000 s (track 1, tick 0)") +
           "cut.mid: 1 message, valid; the rest cannot be read\n",
       false, "the file ends inside track 1"},
  };
  // The table is static, so the reference stays good after the return and the cases are built
  // once.
  return cases;
}

// Checks each case whole, then as two pieces for each place to cut it. A cut can fall inside a
// header, a delta time, a hexadecimal number or just before a checksum, and the report must come
// out the same. A file of 15 bytes is thus reported 17 times: once whole and 16 times split, which
// is why the files in the tables are kept small.
void ExpectReports(const std::vector<ReportCase>& cases) {
  for (const ReportCase& c : cases) {
    // Puts the case's name into any failure until the end of this round of the loop; the expected
    // texts alone would not say which case failed.
    SCOPED_TRACE(c.name);
    const Shown shown = Show(c.fileName, c.file);
    EXPECT_EQ(shown.text, c.text);
    EXPECT_EQ(shown.valid, c.valid);
    EXPECT_EQ(shown.fault, c.fault);
    // Both ends are included: split 0 gives an empty first piece and split size() an empty last
    // one, so an empty Feed before or after the data must change nothing. For an empty file the
    // loop runs once, with two empty pieces.
    for (std::size_t split = 0; split <= c.file.size(); ++split) {
      // Both spans look into c.file, so nothing is copied for a split.
      const Shown pieces = Show(c.fileName, {std::span(c.file).first(split), std::span(c.file).subspan(split)});
      EXPECT_EQ(pieces.text, c.text) << "split at " << split;
      EXPECT_EQ(pieces.fault, c.fault) << "split at " << split;
    }
  }
}

TEST(ShowReport, SaysWhatEachMessageIs) { ExpectReports(ReportCases()); }

// The XG bitmap with one dot in each corner, its 48 bytes written out.
Bytes XgCornersData() {
  // Three runs of 16 bytes, one byte to a row, each byte holding up to 7 dots side by side: 7 + 7
  // + 2 make the 16 columns.
  Bytes data(48, 0x00);
  // 40h is the highest of the 7 bits a data byte can have and stands for the leftmost column;
  // bytes 0 and 15 are the top and bottom rows of the first run.
  data[0] = data[15] = 0x40;
  // The last column is number 15, which is 15 - 14 = 1 in the third run: one place right of 40h,
  // so 20h. The run starts at byte 32.
  data[32] = data[47] = 0x20;
  return data;
}
// XG messages of this kind have no checksum, so F7 follows the data directly: 7 + 48 + 1 = 56
// bytes.
const Bytes kXgCorners = Join({{0xF0, 0x43, 0x10, 0x4C, 0x07, 0x00, 0x00}, XgCornersData(), {0xF7}});

// The cases separate what makes a message not valid from what is only remarked on. An empty text
// is not valid, but a bitmap a byte short is valid and just not drawn, and a checksum of 00h (10h
// + 70h = 80h, nothing left over) brings a warning. The longer GS reset has one more 00, which
// adds nothing to the sum, so its checksum 41 still fits and only the length gives it away.
TEST(ShowReport, TheOtherDisplaysAndTheControlMessages) {
  ExpectReports({
      {"an XG bitmap: one dot in each corner", "xg-corners.syx", kXgCorners,
       "xg-corners.syx\n"
       "  message 1 at byte 0: 56 bytes, valid\n"
       "    bytes      F0 43 10 4C 07 00 00 40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 40 00 ... 00 00 20 F7\n"
       "    maker      Yamaha (43h)\n"
       "    device ID  10h (parameter change, device number 0)\n"
       "    model      XG (4Ch)\n"
       "    address    07 00 00 (display bitmap)\n"
       "    data       48 bytes\n" +
           CornersDrawn() + "xg-corners.syx: 1 message, valid\n",
       true},
      {"an XG bitmap a byte short", "xg-short.syx",
       Join({{0xF0, 0x43, 0x10, 0x4C, 0x07, 0x00, 0x00}, Bytes(47, 0x00), {0xF7}}),
       "xg-short.syx\n"
       "  message 1 at byte 0: 55 bytes, valid\n"
       "    bytes      F0 43 10 4C 07 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ... 00 00 00 F7\n"
       "    maker      Yamaha (43h)\n"
       "    device ID  10h (parameter change, device number 0)\n"
       "    model      XG (4Ch)\n"
       "    address    07 00 00 (display bitmap)\n"
       "    data       47 bytes\n"
       "    picture    not drawn: a display bitmap has 48 bytes of data\n"
       "xg-short.syx: 1 message, valid\n",
       true},
      {"empty XG and SC-55 texts",
       "empty.syx",
       {0xF0, 0x43, 0x10, 0x4C, 0x06, 0x00, 0x00, 0xF7, 0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 0x70, 0xF7},
       "empty.syx\n"
       "  message 1 at byte 0: 8 bytes, not valid\n"
       "    bytes      F0 43 10 4C 06 00 00 F7\n"
       "    maker      Yamaha (43h)\n"
       "    device ID  10h (parameter change, device number 0)\n"
       "    model      XG (4Ch)\n"
       "    address    06 00 00 (display letters)\n"
       "    data       0 bytes\n"
       "    problem    empty: no text, and receivers refuse the message; --pad sends blanks\n"
       "  message 2 at byte 8: 10 bytes, not valid\n"
       "    bytes      F0 41 10 45 12 10 00 00 70 F7\n"
       "    maker      Roland (41h)\n"
       "    device ID  10h (unit 17)\n"
       "    model      SC-55 display (45h)\n"
       "    command    DT1 (12h)\n"
       "    address    10 00 00 (display text)\n"
       "    data       0 bytes\n"
       "    checksum   ok\n"
       "    problem    empty: no text, and receivers refuse the message; --pad sends blanks\n"
       "empty.syx: 2 messages, 2 not valid\n",
       false},
      {"a checksum of 00h",
       "zero.syx",
       {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 0x70, 0x00, 0xF7},
       "zero.syx\n"
       "  message 1 at byte 0: 11 bytes, valid\n"
       "    bytes      F0 41 10 45 12 10 00 00 70 00 F7\n"
       "    maker      Roland (41h)\n"
       "    device ID  10h (unit 17)\n"
       "    model      SC-55 display (45h)\n"
       "    command    DT1 (12h)\n"
       "    address    10 00 00 (display text)\n"
       "    data       1 byte\n"
       "    checksum   ok\n"
       "    display    +--------------------------------+\n"
       "               |p                               |\n"
       "               +--------------------------------+\n"
       "    warning    some receivers refuse a checksum of 00h; add or change a character\n"
       "zero.syx: 1 message, valid\n",
       true},
      {"a GS reset, and one a byte too long",
       "resets.syx",
       {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7, 0xF0,
        0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x00, 0x41, 0xF7},
       "resets.syx\n"
       "  message 1 at byte 0: 11 bytes, valid\n"
       "    bytes      F0 41 10 42 12 40 00 7F 00 41 F7\n"
       "    maker      Roland (41h)\n"
       "    device ID  10h (unit 17)\n"
       "    model      GS (42h)\n"
       "    command    DT1 (12h)\n"
       "    address    40 00 7F\n"
       "    data       1 byte\n"
       "    checksum   ok\n"
       "    meaning    GS reset\n"
       "  message 2 at byte 11: 12 bytes, not valid\n"
       "    bytes      F0 41 10 42 12 40 00 7F 00 00 41 F7\n"
       "    maker      Roland (41h)\n"
       "    device ID  10h (unit 17)\n"
       "    model      GS (42h)\n"
       "    command    DT1 (12h)\n"
       "    address    40 00 7F\n"
       "    data       2 bytes\n"
       "    checksum   ok\n"
       "    meaning    GS reset\n"
       "    problem    it has 12 bytes; the message has 11 bytes\n"
       "resets.syx: 2 messages, 1 not valid\n",
       false},
      {"a 7Dh synth command, and one of a wrong value",
       "synth.syx",
       {0xF0, 0x7D, 0x03, 0x01, 0xF7, 0xF0, 0x7D, 0x03, 0x05, 0xF7},
       "synth.syx\n"
       "  message 1 at byte 0: 5 bytes, valid\n"
       "    bytes      F0 7D 03 01 F7\n"
       "    maker      non-commercial (7Dh)\n"
       "    meaning    7Dh synth command: switch to SoundFont\n"
       "  message 2 at byte 5: 5 bytes, not valid\n"
       "    bytes      F0 7D 03 05 F7\n"
       "    maker      non-commercial (7Dh)\n"
       "    meaning    7Dh synth command: switch to ?\n"
       "    problem    the value 05h is none of synth=mt32|soundfont\n"
       "synth.syx: 2 messages, 1 not valid\n",
       false},
  });
}

// Every kind of display message and every control message is named: the
// part of the display it writes, or what it does.
TEST(ShowReport, NamesEveryKind) {
  // Goes through the table itself, so a row added to kDisplayRows is tested here with no change to
  // this file.
  for (const DisplayRow& row : kDisplayRows) {
    // A picture gets the full row.width bytes, a text just two letters. The letter A is 41h, below
    // 80h, so it is a legal data byte in either.
    const Bytes data(row.picture() ? row.width : 2, 'A');
    const Shown shown = Show("kind.syx", DisplayMessageOf(row, kFactoryDeviceId, data));
    EXPECT_TRUE(shown.valid) << row.name;
    // The closing bracket and line end are part of what is looked for, so a name that merely
    // begins with the expected one does not pass.
    EXPECT_NE(shown.text.find("(" + std::string(row.shownAs) + ")\n"), std::string::npos) << shown.text;
  }
  // Collects one message of each kind first, so that the same two checks run over all of them
  // whichever way they were made.
  std::vector<Bytes> controls;
  for (ResetKind kind : {ResetKind::kMt32, ResetKind::kGs, ResetKind::kGm, ResetKind::kGm2, ResetKind::kXg}) {
    controls.push_back(ResetMessage(kind));
  }
  for (const char* word : {"reboot", "romset=old", "romset=new", "romset=cm32l", "soundfont=9", "synth=mt32",
                           "synth=soundfont", "reversed-stereo=on", "reversed-stereo=off"}) {
    // A word added to the list has to be one that ParseSynthCommand accepts, since its command is
    // dereferenced straight away.
    controls.push_back(SynthCommandMessage(*ParseSynthCommand(word).command));
  }
  // Spelled out in bytes, unlike the messages above, which come from builder functions. The
  // checksum is 80h - (20h + 01h + 00h + 00h) = 5Fh.
  controls.push_back({0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x01, 0x00, 0x00, 0x5F, 0xF7});
  for (const Bytes& message : controls) {
    const Shown shown = Show("control.syx", message);
    EXPECT_TRUE(shown.valid) << shown.text;
    // The expected name comes from NameOfControl, so this shows that the report prints that name
    // on its meaning line, not that the name is the right one. The fixed strings after the loop
    // pin some of the names down.
    EXPECT_NE(shown.text.find("    meaning    " + NameOfControl(message)->name + "\n"), std::string::npos)
        << shown.text;
  }
  // Names written out by hand, independent of NameOfControl: a wrong name there would pass the
  // loop above but not these.
  EXPECT_NE(Show("gs.syx", ResetMessage(ResetKind::kGs)).text.find("meaning    GS reset\n"), std::string::npos);
  EXPECT_NE(Show("on.syx", ResetMessage(ResetKind::kGm)).text.find("meaning    GM System On\n"), std::string::npos);
  EXPECT_NE(Show("xg.syx", ResetMessage(ResetKind::kXg)).text.find("meaning    XG System On\n"), std::string::npos);
  EXPECT_NE(Show("mt.syx", ResetMessage(ResetKind::kMt32)).text.find("meaning    MT-32 all parameters reset\n"),
            std::string::npos);
}

// Hex text is read as the bytes it spells, whatever its name; -x's output
// gives the report of the raw file.
TEST(ShowReport, HexTextIsReadAsItsBytes) {
  const std::string hex = HexBytes(kHello) + "\n";
  // The comment lines contain letters that are also hexadecimal digits, such as the a and e of "as
  // a forum has it" and "title", so they must be skipped to the end of the line and not picked
  // through for digits. The bytes are HELLO's, so the report must be the same as for the raw file.
  const std::string commented =
      "# the title, as a forum has it\n# (two comment lines)\n0xF0, 0x41, 0x10, 0x16, 0x12,"
      " 0x20, 0x00, 0x00,\n0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x6C, 0xF7\n";
  ExpectReports({
      {"-x output", "hello.txt", Bytes(hex.begin(), hex.end()),
       "hello.txt\n" + kHelloText + "hello.txt: 1 message, valid\n", true},
      {"commented, with 0x and commas", "hello.syx", Bytes(commented.begin(), commented.end()),
       "hello.syx\n" + kHelloText + "hello.syx: 1 message, valid\n", true},
      {"a stray character",
       "bad.txt",
       {'F', '0', ' ', '4', '1', '\n', '1', 'G'},
       "bad.txt\nbad.txt: no System Exclusive message; the rest cannot be read\n",
       false,
       "line 2, column 2: 'G' is not a hexadecimal digit"},
      {"a stray character after a message", "after.txt", Join({Bytes(hex.begin(), hex.end()), {'x'}}),
       "after.txt\n" + kHelloText + "after.txt: 1 message, valid; the rest cannot be read\n", false,
       "line 2, column 1: 'x' is not a hexadecimal digit"},
  });
}

// The writer makes room for whatever it is given: texts far past its
// first room, across pieces, land whole and in order.
TEST(ReportWriter, EveryWriteHasItsRoom) {
  // Text already there before the writer starts must be kept: "head " has to come out in front of
  // the writer's own output.
  ReportText text;
  text.Append("head ");
  const std::string name(10000, 'n');
  Bytes bytes(5000);
  // The cast wraps at 256, so the 5000 bytes run through all 256 values 19 times and partly once
  // more, and each pair of hexadecimal digits is written.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  {
    // The writer lives in a block of its own, so it is gone before text.view() is read below.
    ReportWriter w(text);
    w.Put(name);
    w.Put(' ');
    // The largest 64-bit number, 2^64 - 1, which needs the most room a number can take: 20 digits.
    w.PutNumber(18446744073709551615u);
    w.Put(' ');
    w.PutHex(bytes);
    w.PutRepeated('-', 9000);
    // A single byte gets an h after its two digits, 0Ah, while PutHex writes a run of bytes
    // without it.
    w.PutHexByte(0x0A);
    // Seconds have three decimals, so 1.25 comes out as 1.250.
    w.PutSeconds(1.25);
  }
  // Put together with plain string operations, apart from the writer. No blank stands between the
  // last parts, since the writer adds none of its own: 0Ah and 1.250 run together.
  std::string expected =
      "head " + name + " 18446744073709551615 " + HexBytes(bytes) + std::string(9000, '-') + "0Ah1.250";
  EXPECT_EQ(text.view(), expected);
  // Cleared, the room is kept and written from its start.
  text.clear();
  // Zero must still give one digit; a loop that divides until nothing is left would write none.
  // The writer is a temporary and ends with the statement, before the text is read.
  ReportWriter(text).PutNumber(0);
  EXPECT_EQ(text.view(), "0");
}

// A file name longer than any room the report takes at once heads and ends
// its report whole.
TEST(ShowReport, ALongNameIsWrittenWhole) {
  // Twice the length of the name in the writer's test, and it appears both in the heading and in
  // the summary, so the room has to hold for two long writes with a message between them.
  const std::string name(20000, 'x');
  const Shown shown = Show(name, kHello);
  EXPECT_EQ(shown.text, name + "\n" + kHelloText + name + ": 1 message, valid\n");
}

// One set of bytes for several file names: whatever differs between those reports comes from the
// name.
const Bytes kHiSong = SysexSequenceFile({kHi}, 40);
// The report of kHiSong under a given name. Its one message is at tick 0, hence 0.000 s.
std::string HiSongText(const std::string& name) {
  return name + "\n" + HiText("message 1 at 0.000 s (track 1, tick 0)") + name + ": 1 message, valid\n";
}

// A file that starts with MThd is a MIDI file whatever its name; one that
// does not is raw SysEx, unless its name says MIDI file, which it then is not.
TEST(ShowReport, FilesAreReadByWhatTheyHold) {
  // The splits matter most here, because the choice between MIDI and raw rests on the first four
  // bytes and these may come in different pieces. "MTh" alone could still become a MIDI file, so
  // it is settled only at the end of the input: junk in a .syx, a fault in a .mid. A file refused
  // as MIDI gives no text at all, not even its name. Extensions count in either case, as zero.MIDI
  // shows.
  ExpectReports({
      {"a MIDI file named .kar", "song.kar", kHiSong, HiSongText("song.kar"), true},
      {"a MIDI file without extension", "song", kHiSong, HiSongText("song"), true},
      {"a MIDI file named .syx", "song.syx", kHiSong, HiSongText("song.syx"), true},
      {"raw SysEx without extension", "hello", kHello, "hello\n" + kHelloText + "hello: 1 message, valid\n", true},
      {"raw SysEx named .mid", "hello.mid", kHello, "", false,
       "not a Standard MIDI File: it does not start with \"MThd\""},
      {"zeros named .MIDI", "zero.MIDI", Bytes(64, 0), "", false,
       "not a Standard MIDI File: it does not start with \"MThd\""},
      {"three bytes named .mid", "short.mid", {'M', 'T', 'h'}, "", false, "not a Standard MIDI File: it is too short"},
      {"three bytes of MThd named .syx",
       "short.syx",
       {'M', 'T', 'h'},
       "short.syx\n  junk at byte 0: 3 bytes: 4D 54 68\nshort.syx: no System Exclusive message; 3 bytes between "
       "messages ignored\n",
       false},
  });
}

// A MIDI file that cannot be read whole: the report of what was read, and
// the fault apart, for standard error; nothing but the fault when not even
// its header can be read.
TEST(ShowReport, AFaultIsSaidApartFromTheReport) {
  // The place in "byte F1h at byte 37" counts from the start of the file: 14 bytes of header and 8
  // of track header, then 3 for the delta time, F0 and length, 11 for the rest of HI, and a delta
  // time at 36. That case's expected text is HiSongText cut before its summary, with the summary
  // for a broken file put in its place. In cut.kar the track promises 9 bytes and has 2.
  ExpectReports({
      {"cut in its first track", "cut.kar", Join({Header(0, 1, 96), {'M', 'T', 'r', 'k', 0, 0, 0, 9, 0x00, 0x90}}),
       "cut.kar\ncut.kar: no System Exclusive message; the rest cannot be read\n", false,
       "the file ends inside track 1"},
      {"a fault after a message", "bad.mid",
       Join({Header(0, 1, 96), Track(Join({{0x00, 0xF0, 0x0B}, Bytes(kHi.begin() + 1, kHi.end()), {0x00, 0xF1}}))}),
       HiSongText("bad.mid").substr(0, HiSongText("bad.mid").rfind("bad.mid:")) +
           "bad.mid: 1 message, valid; the rest cannot be read\n",
       false, "byte F1h at byte 37 is not an event"},
      {"format 2", "f2.mid", Join({Header(2, 1, 96), Track(kEndOfTrack)}), "", false,
       "it is a format 2 file; only formats 0 and 1 are read"},
      {"a header of 5 bytes", "h5.mid", Chunk("MThd", {0, 0, 0, 1, 0}), "", false, "its header is 5 bytes long, not 6"},
  });
}

// The summary counts the bytes that belong to no message.
TEST(ShowReport, TheSummarySaysWhatWasIgnored) {
  // Ignored bytes do not spoil the verdict: junk.syx stays valid with 7 of them, and HI's offset
  // counts them, 15 + 7 = 22. The wording differs by kind of file, "between messages" for a raw
  // one and "of F7 escapes outside messages" for a MIDI file.
  ExpectReports({
      {"seven bytes between two messages", "junk.syx", Join({kHello, {1, 2, 3, 4, 5, 6, 7}, kHi}),
       "junk.syx\n" + kHelloText + "  junk at byte 15: 7 bytes: 01 02 03 04 05 06 07\n" +
           HiText("message 2 at byte 22") + "junk.syx: 2 messages, all valid; 7 bytes between messages ignored\n",
       true},
      // FA and FC in two F7 events with a delta time between: two bytes, not
      // the span from the first to the last.
      {"junk over two F7 escapes", "rt.mid",
       Join({Header(0, 1, 96), Track(Join({{0x00, 0xF7, 0x01, 0xFA}, {0x60, 0xF7, 0x01, 0xFC}, kEndOfTrack}))}),
       "rt.mid\n  junk at 0.000 s (track 1, tick 0): 2 bytes: FA FC\n"
       "rt.mid: no System Exclusive message; 2 bytes of F7 escapes outside messages\n",
       true},
  });
}

// Messages that come again are reported as the first time; ones alike in
// size, device and checksum are still told apart by their bytes.
TEST(ShowReport, RepeatedMessagesAreReportedInFull) {
  // OLLEH has the letters of HELLO, so its checksum.
  const Bytes olleh{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 'O', 'L', 'L', 'E', 'H', 0x6C, 0xF7};
  // A message's part of a report, as when it is alone in a file.
  const auto part = [](const Bytes& message, std::size_t number, std::size_t offset) {
    // Lets the report of a one-message file serve as the pattern, so the test compares a repeated
    // message with its own first appearance and needs no second copy of the text.
    std::string alone = Show("x.syx", message).text;
    // Cuts off the first line, which is the file name, and the summary, which starts at the last
    // "x.syx:". What is left is the message's part with its line end.
    alone = alone.substr(alone.find('\n') + 1, alone.rfind("x.syx:") - alone.find('\n') - 1);
    // The heading is replaced up to its first colon, because number and offset are the only things
    // that may differ: ": 15 bytes, valid" and all after it are kept.
    return "  message " + std::to_string(number) + " at byte " + std::to_string(offset) + alone.substr(alone.find(':'));
  };
  // The order covers a message coming back after a different one (third), straight after itself
  // (fourth), and the other one coming back (fifth). Both are 15 bytes long, so the offsets go up
  // in steps of 15.
  EXPECT_EQ(Show("again.syx", Join({kHello, olleh, kHello, kHello, olleh})).text,
            "again.syx\n" + part(kHello, 1, 0) + part(olleh, 2, 15) + part(kHello, 3, 30) + part(kHello, 4, 45) +
                part(olleh, 5, 60) + "again.syx: 5 messages, all valid\n");
  // With the same number and offset the two parts must still differ; if they did not, the
  // comparison above could not tell a mix-up of the two messages.
  EXPECT_NE(part(kHello, 1, 0), part(olleh, 1, 0));
}

// A MIDI file is read no further than its first fault or its last track.
TEST(ShowReport, AMidiFileIsReadNoFurtherThanItMustBe) {
  const struct {
    const char* name;
    std::string fileName;
    // Ends exactly at the byte that settles the matter: the fourth byte that rules out MThd, the
    // last one of the header, the F1 that is no event, or the end of the last track. A new case
    // must end there too, and must not be empty, since its size less one is used.
    Bytes start;
  } cases[] = {
      {"zeros named .mid", "zero.mid", Bytes(4, 0)},
      {"a fault in the header", "f2.mid", Header(2, 1, 96)},
      {"a fault in a track", "bad.mid", Join({Header(0, 1, 96), Track({0x00, 0xF1})})},
      {"the last track read", "song.kar", Join({Header(0, 1, 96), Track(kEndOfTrack)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShowReport report(c.fileName);
    ReportText text;
    // One byte short of the decision the report must still ask for more; after that byte it must
    // not. Together the two checks fail if it stops a byte early as well as if it stops late.
    report.Feed(std::span(c.start).first(c.start.size() - 1), text);
    EXPECT_TRUE(report.WantsMore());
    report.Feed(std::span(c.start).last(1), text);
    EXPECT_FALSE(report.WantsMore());
  }
  ShowReport raw("zero.syx");
  ReportText text;
  // Zeros hold no F0, but in a raw file a message can follow any amount of junk, so 4096 of them
  // are no reason to stop. The four zeros in zero.mid above do end the reading, because of that
  // file's name.
  raw.Feed(Bytes(4096, 0), text);
  EXPECT_TRUE(raw.WantsMore()) << "a raw file is read to its end";
}

// The dots a drawn picture shows: each cell's upper and lower dot.
DotPicture DrawnDots(const std::string& report) {
  // The drawing read backwards: finds the top border, then turns each of the 8 lines into two rows
  // of dots. If there is no drawing it records a failure and returns a picture with no dots.
  DotPicture dots{};
  const std::string top = "    picture    +----------------+\n";
  std::size_t at = report.find(top);
  EXPECT_NE(at, std::string::npos) << report;
  // EXPECT_NE only records the failure and goes on, so the return is needed: adding to npos would
  // give a meaningless place to read from.
  if (at == std::string::npos) return dots;
  at += top.size();
  // Rows go up by two because a line holds the upper and lower dots of its cells.
  for (std::size_t row = 0; row < 16; row += 2) {
    const std::size_t end = report.find('\n', at);
    // Each line has 15 blanks and a bar in front, 16 bytes, and one closing bar, hence 17 off the
    // length. A line without dots is 33 bytes long, which leaves 33 - 17 = 16 blanks.
    std::string line = report.substr(at + 16, end - at - 17);  // between the bars
    at = end + 1;
    for (std::size_t column = 0; column < 16 && !line.empty(); ++column) {
      // The block characters take three bytes each in UTF-8 and a blank takes one, so the cells
      // cannot be found by index. They are taken off the front one at a time.
      const std::size_t length = line[0] == ' ' ? 1 : 3;
      const std::string cell = line.substr(0, length);
      line.erase(0, length);
      // An upper half block or a full block lights the upper dot, and the next line does the same
      // for the lower one; a full block thus sets both.
      dots[row][column] = cell == "\u2580" || cell == "\u2588";
      dots[row + 1][column] = cell == "\u2584" || cell == "\u2588";
      EXPECT_TRUE(cell == " " || cell == "\u2580" || cell == "\u2584" || cell == "\u2588") << cell;
    }
    // Something left after 16 cells means that the line was too wide, or that a note followed the
    // closing bar.
    EXPECT_TRUE(line.empty()) << "more than 16 cells";
  }
  return dots;
}

// Takes a plain function pointer, which a lambda can become as long as it captures nothing; a rule
// that needs outside values would not fit.
DotPicture PictureWhere(bool (*on)(std::size_t row, std::size_t column)) {
  DotPicture picture{};
  for (std::size_t row = 0; row < 16; ++row) {
    for (std::size_t column = 0; column < 16; ++column) picture[row][column] = on(row, column);
  }
  return picture;
}

// Goes from dots to message to report and back to dots. Each diagonal becomes the other when left
// and right are swapped, so a mirrored picture fails. The checkerboard has one dot in each cell,
// the upper in even columns and the lower in odd ones; "all on" needs full blocks and "nothing on"
// blanks. Together the pictures use the four characters a cell can have.
TEST(ShowReport, DotPictureIsDrawnBackToTheSameDots) {
  const struct {
    const char* name;
    DotPicture picture;
  } cases[] = {
      {"corners",
       PictureWhere([](std::size_t r, std::size_t c) { return (r == 0 || r == 15) && (c == 0 || c == 15); })},
      {"diagonal", PictureWhere([](std::size_t r, std::size_t c) { return r == c; })},
      {"the other diagonal", PictureWhere([](std::size_t r, std::size_t c) { return r + c == 15; })},
      {"checkerboard", PictureWhere([](std::size_t r, std::size_t c) { return (r + c) % 2 == 0; })},
      {"scattered", PictureWhere([](std::size_t r, std::size_t c) { return (r * 7 + c * 3) % 5 == 0; })},
      {"all on", PictureWhere([](std::size_t, std::size_t) { return true; })},
      {"nothing on", DotPicture{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // PictureMessage makes the bytes, so a mistake shared by it and the drawing could cancel out
    // here. The corner pictures with their bytes written out guard against that.
    const Shown shown = Show("picture.syx", PictureMessage(c.picture));
    EXPECT_TRUE(shown.valid);
    EXPECT_EQ(DrawnDots(shown.text), c.picture) << shown.text;
  }
}

// Interrupted takes the place of Finish when a file cannot be read on.
TEST(ShowReport, FileThatCannotBeReadOnGivesWhatWasRead) {
  ShowReport report("gone.syx");
  ReportText text;
  // Nothing was read, so there is nothing to report: not even the file's name is written, and the
  // verdict is false.
  report.Interrupted(text);
  EXPECT_EQ(text.view(), "");
  EXPECT_FALSE(report.valid());

  ShowReport halfway("disk.syx");
  // The message's part must be there right after Feed, before any call that ends the report, since
  // its F7 has already come.
  halfway.Feed(kHello, text);
  EXPECT_EQ(text.view(), std::string("disk.syx\n") + kHelloText);
  // Cleared so that the next check sees just what Interrupted adds, the summary.
  text.clear();
  halfway.Interrupted(text);
  EXPECT_EQ(text.view(), "disk.syx: 1 message, valid\n");
  // The summary calls the one message valid, which it is, but the file was not read to its end, so
  // the verdict on the whole is still false.
  EXPECT_FALSE(halfway.valid());
}

}  // namespace
}  // namespace glowpad::sysex
