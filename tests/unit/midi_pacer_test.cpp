// SPDX-License-Identifier: MIT
// The pacing of the live display messages, on a clock the test sets: the
// pacer is driven as the program's event loop drives it, each edit at its
// time and every deadline in between.
#include "midi/display_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "display_message_check.h"

namespace glowpad::midi {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One message as it left the pacer: the time in seconds and the text read back out of its bytes,
// padding included.
struct Sent {
  double at;
  std::string text;
  bool operator==(const Sent&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the entries when a
// comparison of Sent values fails.
void PrintTo(const Sent& s, std::ostream* os) { *os << s.at << " \"" << s.text << "\""; }

// The message of "HI" padded to `width` for the unit with `maker` and
// `model` at device 10h: a Roland DT1 to its display, or an XG parameter
// change to its display letters.
Bytes DisplayMessageOfHi(std::uint8_t maker, std::uint8_t model, std::size_t width) {
  // The maker byte decides the whole layout: only the Roland form has the 12h command byte and a
  // checksum, and the address differs too.
  const bool roland = maker == 0x41;
  Bytes message = {0xF0, maker, 0x10, model};
  if (roland) message.push_back(0x12);
  const Bytes address =
      roland ? (model == 0x16 ? Bytes{0x20, 0x00, 0x00} : Bytes{0x10, 0x00, 0x00}) : Bytes{0x06, 0x00, 0x00};
  message.insert(message.end(), address.begin(), address.end());
  message.push_back('H');
  message.push_back('I');
  // The two letters are already in, so width 20 adds 18 blanks. The width must be at least 2, or
  // the resize would cut into the message.
  message.resize(message.size() + width - 2, ' ');
  if (roland) {
    unsigned sum = 0;
    // Index 5 is the first address byte: F0, maker, device, model and command stay out of the sum.
    for (std::size_t i = 5; i < message.size(); ++i) sum += message[i];
    // Brings address, text and checksum to a multiple of 128. For model 16h and width 20 the sum
    // is 32 + 72 + 73 + 18 * 32 = 753, 753 % 128 is 113, and the checksum is 15. The outer modulo
    // turns 128 into 0 when the sum is already a multiple, keeping the byte within 7 bits.
    message.push_back(static_cast<std::uint8_t>((128 - sum % 128) % 128));
  }
  message.push_back(0xF7);
  return message;
}

// Plays the event loop on simulated time and logs what is sent. Calls must come in order of time,
// since each one first runs the deadlines before it.
class PacedRun {
 public:
  void Edit(double at, const std::string& text) {
    // Deadlines come first, even one at exactly this time, so a waiting state is sent before the
    // new text can replace it.
    RunUntil(at);
    Record(at, pacer_.OfferText(text, at));
  }
  void Accept(double at, const std::string& text) {
    RunUntil(at);
    // Unlike an offer, a repeat has to produce a message even when the text equals the last one
    // sent.
    Record(at, pacer_.RepeatText(text, at));
  }
  // Every deadline up to `time` (inclusive), as the event loop wakes for it.
  void RunUntil(double time) {
    while (auto deadline = pacer_.Deadline()) {
      if (*deadline > time) return;
      auto message = pacer_.TakeDue(*deadline);
      if (!message) {
        // Returning here matters: a deadline that yields no message might never move, and the loop
        // would spin forever.
        ADD_FAILURE() << "nothing due at the deadline " << *deadline;
        return;
      }
      Record(*deadline, std::move(message));
    }
  }
  const std::vector<Sent>& Finish() {
    // No deadline lies beyond infinity, so this drains whatever still waits.
    RunUntil(std::numeric_limits<double>::infinity());
    return sent_;
  }
  DisplayPacer& pacer() { return pacer_; }

 private:
  void Record(double at, std::optional<Bytes> message) {
    if (message) sent_.push_back({at, DisplayedText(*message)});
  }

  DisplayPacer pacer_;
  std::vector<Sent> sent_;
};

// The 50 edits fall between 0 and 9.8 ms. The first is sent at once, and the other 49 replace one
// another in the single waiting place. The deadline counts from the message sent at 0, not from
// the latest edit, so steady typing cannot push it back.
TEST(MidiPacerTest, BurstSendsFirstStateAtOnceAndLastStateAfterTheInterval) {
  PacedRun run;
  for (int i = 0; i < 50; ++i) run.Edit(i * 0.0002, "EDIT " + std::to_string(i + 1));
  // Asking just before the deadline yields nothing and must leave the waiting state in place for
  // Finish.
  EXPECT_FALSE(run.pacer().TakeDue(0.0399));
  ASSERT_TRUE(run.pacer().Deadline());
  EXPECT_DOUBLE_EQ(*run.pacer().Deadline(), 0.040);
  EXPECT_EQ(run.Finish(), (std::vector<Sent>{{0.0, "EDIT 1              "}, {0.040, "EDIT 50             "}}));
  EXPECT_FALSE(run.pacer().Deadline());
}

// With accept set, the step goes through RepeatText instead of OfferText.
struct Step {
  double at;
  const char* text;
  bool accept = false;
};

struct PacingCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<Sent> sent;
};

// In the 25 ms typing case, AB waits from 0.025 to 0.040. ABC then waits for 0.080 but is replaced
// by ABCD at 0.075, so ABC is never sent, and ABCDE goes at 0.120.
TEST(MidiPacerTest, StatesAreSentPacedAndCoalesced) {
  const PacingCase cases[] = {
      {"edits 100 ms apart are each sent at once",
       {{0.0, "H"}, {0.1, "HE"}, {0.2, "HEL"}},
       {{0.0, "H                   "}, {0.1, "HE                  "}, {0.2, "HEL                 "}}},
      {"typing every 25 ms: one message per 40 ms, the state at each turn",
       {{0.0, "A"}, {0.025, "AB"}, {0.05, "ABC"}, {0.075, "ABCD"}, {0.1, "ABCDE"}},
       {{0.0, "A                   "},
        {0.040, "AB                  "},
        {0.080, "ABCD                "},
        {0.120, "ABCDE               "}}},
      {"an unchanged text is not sent again",
       {{0.0, "HELLO"}, {0.1, "HELLO"}, {0.2, "HELLO"}},
       {{0.0, "HELLO               "}}},
      {"a change undone before its turn is not sent",
       {{0.0, "HELLO"}, {0.01, "HELL"}, {0.02, "HELLO"}},
       {{0.0, "HELLO               "}}},
      {"trailing blanks are the padding: no change", {{0.0, "HI"}, {0.1, "HI  "}}, {{0.0, "HI                  "}}},
      {"an empty field blanks the display",
       {{0.0, "HI"}, {0.1, ""}},
       {{0.0, "HI                  "}, {0.1, "                    "}}},
      {"the accepted text goes out once more",
       {{0.0, "HELLO"}, {0.5, "HELLO", true}},
       {{0.0, "HELLO               "}, {0.5, "HELLO               "}}},
      {"accepted while its live state waits: both go, paced",
       {{0.0, "HELL"}, {0.01, "HELLO"}, {0.02, "HELLO", true}},
       {{0.0, "HELL                "}, {0.040, "HELLO               "}, {0.080, "HELLO               "}}},
      {"accepted soon after the live one was sent: paced",
       {{0.0, "HELLO"}, {0.01, "HELLO", true}},
       {{0.0, "HELLO               "}, {0.040, "HELLO               "}}},
      {"accepted before anything was sent", {{0.0, "HI", true}}, {{0.0, "HI                  "}}},
  };
  for (const PacingCase& c : cases) {
    SCOPED_TRACE(c.name);
    PacedRun run;
    for (const Step& step : c.steps) {
      if (step.accept) {
        run.Accept(step.at, step.text);
      } else {
        run.Edit(step.at, step.text);
      }
    }
    const std::vector<Sent>& sent = run.Finish();
    // Has to stop the test on a mismatch, as the loop below indexes both lists by the same i.
    ASSERT_EQ(sent.size(), c.sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
      // Later deadlines build on earlier ones by adding the interval, so the times may differ from
      // the literals in the last bits.
      EXPECT_DOUBLE_EQ(sent[i].at, c.sent[i].at) << "message " << i;
      EXPECT_EQ(sent[i].text, c.sent[i].text) << "message " << i;
    }
  }
}

// The checksums follow from the padded text: HELLO gives 32 + 372 + 15 * 32 = 884, remainder 116,
// so 0Ch. The empty text gives 32 + 20 * 32 = 672, remainder 32, so 60h.
TEST(MidiPacerTest, LiveMessageIsTheDisplayMessageOfThePaddedText) {
  DisplayPacer pacer;
  EXPECT_EQ(pacer.OfferText("HELLO", 1.0),
            (Bytes{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x20, 0x20,
                   0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x0C, 0xF7}));
  EXPECT_EQ(pacer.OfferText("", 2.0),
            (Bytes{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
                   0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x60, 0xF7}));
}

TEST(MidiPacerTest, OtherDeviceIdsAndBuiltMessagesArePacedAlike) {
  DisplayPacer pacer({.deviceId = 0x11});
  const std::optional<Bytes> first = pacer.OfferText("A", 0.0);
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)[2], 0x11);
  const Bytes other = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  EXPECT_FALSE(pacer.Offer(other, 0.01));
  EXPECT_FALSE(pacer.Offer(other, 0.02));
  EXPECT_EQ(pacer.TakeDue(0.04), other);
  // The interval is long over by 0.2, so only the rule against sending the same bytes twice holds
  // this one back.
  EXPECT_FALSE(pacer.Offer(other, 0.2));
}

// The MT-32's live text is always padded to 20; the SC-55's and XG's only
// with --pad, and their empty text (no data, refused) is not sent at all:
// what waited for the field's earlier state goes with it.
TEST(MidiPacerTest, EachModelIsPaddedLiveByItsOwnRule) {
  using sysex::Model;
  const struct {
    const char* what;
    sysex::DisplaySettings settings;
    Bytes hi;  // the message of "HI", the text padded or not
    bool emptySent;
  } cases[] = {
      {"mt32", {.model = Model::kMt32}, DisplayMessageOfHi(0x41, 0x16, 20), true},
      {"mt32 with --pad", {.pad = true, .model = Model::kMt32}, DisplayMessageOfHi(0x41, 0x16, 20), true},
      {"sc55",
       {.model = Model::kSc55},
       {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 0x48, 0x49, 0x5F, 0xF7},
       false},
      {"sc55 with --pad", {.pad = true, .model = Model::kSc55}, DisplayMessageOfHi(0x41, 0x45, 32), true},
      {"xg", {.model = Model::kXg}, {0xF0, 0x43, 0x10, 0x4C, 0x06, 0x00, 0x00, 0x48, 0x49, 0xF7}, false},
      {"xg with --pad", {.pad = true, .model = Model::kXg}, DisplayMessageOfHi(0x43, 0x4C, 32), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DisplayPacer pacer(c.settings);
    EXPECT_EQ(pacer.OfferText("HI", 1.0), c.hi);
    EXPECT_FALSE(pacer.OfferText("HIX", 1.01));
    // Nothing is returned in either case, being 20 ms after HI. The deadline tells them apart:
    // padded blanks take the place of HIX and wait, while a refused text removes HIX and leaves no
    // deadline.
    const std::optional<Bytes> empty = pacer.OfferText("", 1.02);
    EXPECT_FALSE(empty);
    EXPECT_EQ(pacer.Deadline().has_value(), c.emptySent);
    if (c.emptySent) {
      EXPECT_TRUE(pacer.TakeDue(1.04));
    }
    // A full second or so has passed before each of these calls, so a missing message means the
    // empty text was refused, not that it was paced.
    EXPECT_EQ(pacer.RepeatText("", 2.0).has_value(), c.emptySent);
    EXPECT_EQ(pacer.RestartText("", 3.0).has_value(), c.emptySent);
  }
}

// A device come back shows something else: the text goes at once, though it
// was the last one sent and the interval has not passed; what waited goes
// with it, and the pacing goes on from there.
TEST(MidiPacerTest, ARestartedDeviceGetsTheTextAtOnce) {
  DisplayPacer pacer;
  ASSERT_TRUE(pacer.OfferText("HELLO", 1.0));
  EXPECT_FALSE(pacer.OfferText("HELLO!", 1.01));
  // HELLO! was waiting for 1.04, and the restart sends it 20 ms after the last message.
  const std::optional<Bytes> again = pacer.RestartText("HELLO!", 1.02);
  ASSERT_TRUE(again);
  EXPECT_EQ(DisplayedText(*again), "HELLO!              ");
  EXPECT_FALSE(pacer.Deadline());
  EXPECT_FALSE(pacer.OfferText("HELLO!", 1.03));
  // HELLO was sent before, but the last text sent is now HELLO!, so this is a change. It waits
  // until 1.06, the interval counted from the restart at 1.02 and no longer from 1.0.
  EXPECT_FALSE(pacer.OfferText("HELLO", 1.04));
  ASSERT_TRUE(pacer.Deadline());
  EXPECT_DOUBLE_EQ(*pacer.Deadline(), 1.06);
}

// A text sent at once leaves nothing behind, so the event loop has no reason to wake. Only B,
// offered inside the interval, sets a deadline, 40 ms after A.
TEST(MidiPacerTest, NothingWaitingMeansNoDeadline) {
  DisplayPacer pacer;
  EXPECT_FALSE(pacer.Deadline());
  EXPECT_FALSE(pacer.TakeDue(5.0));
  ASSERT_TRUE(pacer.OfferText("A", 5.0));
  EXPECT_FALSE(pacer.Deadline());
  EXPECT_FALSE(pacer.OfferText("B", 5.01));
  ASSERT_TRUE(pacer.Deadline());
  EXPECT_DOUBLE_EQ(*pacer.Deadline(), 5.04);
}

}  // namespace
}  // namespace glowpad::midi
