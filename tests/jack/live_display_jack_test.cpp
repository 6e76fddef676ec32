// SPDX-License-Identifier: MIT
// The live display end to end: the built program in a real terminal (a tmux
// pane) with --port jack:midi-monitor, sending to jack_midi_dump on a private
// JACK server; then the receiver goes away while the program runs, and comes
// back, or the server stops answering. A fast typist's messages keep their
// distance at the receiver at every period.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "display_message_check.h"
#include "jack_server.h"
#include "tmux_pane.h"

namespace glowpad::midi {
namespace {

std::string Padded(const std::string& text) { return text + std::string(20 - text.size(), ' '); }

class LiveDisplayJackTest : public JackServerTest {
 protected:
  void SetUp() override {
    if (system("command -v tmux >/dev/null") != 0) GTEST_SKIP() << "tmux is not installed";
    JackServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    pane_.emplace("glowpad-live-jack-" + std::to_string(getpid()), scratch_.path());
  }

  void TearDown() override {
    pane_.reset();  // the program is a client of the server: it ends first
    JackServerTest::TearDown();
  }

  std::string FieldText() const { return pane_->Row(12).substr(27, 20); }

  // The program, sending to the receiver.
  void StartProgram() {
    ASSERT_TRUE(pane_->Start("env LANG=C.UTF-8 JACK_DEFAULT_SERVER=" + ShellQuoted(serverName_) + " " +
                             ShellQuoted(GLOWPAD_BINARY) + " --port jack:midi-monitor"));
    ASSERT_TRUE(pane_->WaitForCursor(12, 28)) << pane_->Capture();
    ASSERT_EQ(pane_->Row(24), "MIDI: midi-monitor:input");
  }

  // The texts the receiver has shown so far, each message checked whole.
  std::vector<std::string> ReceivedTexts(const std::string& log = "midi-monitor") const {
    std::vector<std::string> texts;
    for (const Bytes& message : DumpedMessages(Log(log + ".out"))) {
      texts.push_back(DisplayedText(message));
    }
    return texts;
  }
  bool HasReceived(const std::string& text, const std::string& log = "midi-monitor") const {
    return WaitFor([&] {
      const std::vector<std::string> texts = ReceivedTexts(log);
      return std::find(texts.begin(), texts.end(), text) != texts.end();
    });
  }

  std::optional<TmuxPane> pane_;
};

TEST_F(LiveDisplayJackTest, FieldIsMirroredOnTheDeviceAndALostPortIsShownAndUsedAgainOnceBack) {
  StartProgram();
  if (HasFatalFailure()) return;

  // Typed, edited (a character added and, once the device shows it, taken
  // back: sooner, the pacer would rightly never send it), accepted.
  pane_->SendText("HELLO");
  ASSERT_TRUE(WaitFor([&] { return FieldText() == Padded("HELLO"); })) << pane_->Capture();
  pane_->SendText("!");
  ASSERT_TRUE(WaitFor([&] { return FieldText() == Padded("HELLO!"); })) << pane_->Capture();
  ASSERT_TRUE(HasReceived(Padded("HELLO!")));
  pane_->SendKeys("BSpace");
  ASSERT_TRUE(WaitFor([&] { return FieldText() == Padded("HELLO"); })) << pane_->Capture();
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForCursor(20, 28)) << pane_->Capture();
  EXPECT_EQ(pane_->Row(14), "      The SYSX message is:");
  EXPECT_EQ(pane_->Row(24), "MIDI: midi-monitor:input");

  // The last live message and the accepted one both show HELLO; before them
  // the display showed what the field held, from its first state on, never
  // the same state twice in a row.
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<std::string> texts = ReceivedTexts();
    return texts.size() >= 3 && texts.end()[-1] == Padded("HELLO") && texts.end()[-2] == Padded("HELLO");
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // nothing more may come
  const std::vector<std::string> texts = ReceivedTexts();
  ASSERT_GE(texts.size(), 3u);
  const std::vector<std::string> states = {Padded("H"),    Padded("HE"),    Padded("HEL"),
                                           Padded("HELL"), Padded("HELLO"), Padded("HELLO!")};
  EXPECT_EQ(texts.front(), Padded("H"));
  EXPECT_EQ(texts.end()[-2], Padded("HELLO"));
  EXPECT_EQ(texts.back(), Padded("HELLO"));
  for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
    SCOPED_TRACE("message " + std::to_string(i));
    EXPECT_NE(std::find(states.begin(), states.end(), texts[i]), states.end()) << texts[i];
    if (i + 2 < texts.size()) {
      EXPECT_NE(texts[i], texts[i + 1]);
    }
  }

  // The receiver goes while the program waits in the file-name field.
  StopReceiver(receiver_, "midi-monitor", SIGTERM);
  ASSERT_TRUE(pane_->WaitForRow(24, "MIDI: midi-monitor:input is gone")) << pane_->Capture();
  EXPECT_EQ(pane_->Cursor(), std::pair(20, 28));

  pane_->SendText("song");
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForRow(23, "Your message is saved in the file SONG.SYX")) << pane_->Capture();
  EXPECT_EQ(ReadFileBytes(scratch_.path() / "SONG.SYX"),
            std::string("\xF0\x41\x10\x16\x12\x20\x00\x00HELLO\x6C\xF7", 15));
  pane_->SendText("x");
  ASSERT_TRUE(pane_->WaitForCursor(12, 28)) << pane_->Capture();
  EXPECT_EQ(pane_->Row(24), "MIDI: midi-monitor:input is gone");
  pane_->SendText("J");  // an edit for the lost port
  ASSERT_TRUE(WaitFor([&] { return FieldText() == Padded("JELLO"); })) << pane_->Capture();

  // The receiver comes back under its name: row 24 says so, and the field's
  // text goes to it at once, with no key pressed.
  StartReceiver(receiver_, "midi-monitor", "restarted");
  ASSERT_TRUE(pane_->WaitForRow(24, "MIDI: midi-monitor:input")) << pane_->Capture();
  ASSERT_TRUE(HasReceived(Padded("JELLO"), "restarted"));
  EXPECT_EQ(ReceivedTexts("restarted"), std::vector<std::string>{Padded("JELLO")});
  EXPECT_EQ(pane_->Cursor(), std::pair(12, 29));
  pane_->SendText("M");
  ASSERT_TRUE(HasReceived(Padded("JMLLO"), "restarted"));
  pane_->SendKeys("Escape");
  ASSERT_TRUE(pane_->WaitForRow(25, "Do you want to quit?")) << pane_->Capture();
  pane_->SendText("y");
  EXPECT_EQ(pane_->WaitForExit(), 0);
}

// An SC-55's live text goes as typed, and the empty field sends nothing (a
// text with no data, which receivers refuse): the display keeps the last.
TEST_F(LiveDisplayJackTest, Sc55TextGoesAsTypedAndAnEmptyFieldSendsNothing) {
  ASSERT_TRUE(pane_->Start("env LANG=C.UTF-8 JACK_DEFAULT_SERVER=" + ShellQuoted(serverName_) + " " +
                           ShellQuoted(GLOWPAD_BINARY) + " --model sc55 --port jack:midi-monitor"));
  ASSERT_TRUE(pane_->WaitForCursor(12, 28)) << pane_->Capture();
  const Bytes h = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 'H', 0x28, 0xF7};
  const Bytes hi = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 'H', 'I', 0x5F, 0xF7};
  const Bytes a = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 'A', 0x2F, 0xF7};
  const auto received = [&](std::size_t count) {
    return WaitFor([&] { return DumpedMessages(Log("midi-monitor.out")).size() >= count; });
  };
  pane_->SendText("HI");
  ASSERT_TRUE(received(2)) << pane_->Capture();
  pane_->SendKeys("BSpace");
  ASSERT_TRUE(received(3)) << pane_->Capture();
  pane_->SendKeys("BSpace");
  ASSERT_TRUE(WaitFor([&] { return FieldText() == std::string(20, ' '); })) << pane_->Capture();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // nothing may come
  pane_->SendText("A");
  ASSERT_TRUE(received(4)) << pane_->Capture();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(DumpedMessages(Log("midi-monitor.out")), (std::vector<Bytes>{h, hi, h, a}));
  pane_->SendKeys("Escape");
  ASSERT_TRUE(pane_->WaitForRow(25, "Do you want to quit?")) << pane_->Capture();
  pane_->SendText("y");
  EXPECT_EQ(pane_->WaitForExit(), 0);
}

// jackd ends (SIGTERM) or is killed (SIGKILL) under the program and is
// started again with the receiver: row 24 shows the port gone, then back, and
// the field's text goes to the receiver on the new server with no key
// pressed.
class RestartedServer : public LiveDisplayJackTest, public ::testing::WithParamInterface<int> {};

TEST_P(RestartedServer, IsUsedAgain) {
  StartProgram();
  if (HasFatalFailure()) return;
  pane_->SendText("HI");
  ASSERT_TRUE(HasReceived(Padded("HI")));
  EndServer(GetParam());
  ASSERT_TRUE(pane_->WaitForRow(24, "MIDI: midi-monitor:input is gone")) << pane_->Capture();
  pane_->SendText("!");  // the screen goes on while no server runs
  ASSERT_TRUE(WaitFor([&] { return FieldText() == Padded("HI!"); })) << pane_->Capture();

  StartServer();
  if (HasFatalFailure()) return;
  StartReceiver(receiver_, "midi-monitor", "restarted");
  ASSERT_TRUE(pane_->WaitForRow(24, "MIDI: midi-monitor:input")) << pane_->Capture();
  ASSERT_TRUE(HasReceived(Padded("HI!"), "restarted"));
  EXPECT_EQ(ReceivedTexts("restarted"), std::vector<std::string>{Padded("HI!")});
  pane_->SendText("?");
  ASSERT_TRUE(HasReceived(Padded("HI!?"), "restarted"));
  pane_->SendKeys("Escape");
  ASSERT_TRUE(pane_->WaitForRow(25, "Do you want to quit?")) << pane_->Capture();
  pane_->SendText("y");
  EXPECT_EQ(pane_->WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(EndedOrKilled, RestartedServer, ::testing::Values(SIGTERM, SIGKILL),
                         [](const auto& info) { return std::string(info.param == SIGTERM ? "Ended" : "Killed"); });

// jackd stopped with SIGSTOP: an edit that no period takes shows the port
// gone on row 24 and the program quits as ever; so does one that sent nothing
// since (closing waits a bounded time). Each on a server of its own: one
// that runs again first drops the client that left while it was stopped.
class StoppedServer : public LiveDisplayJackTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StoppedServer, NeverHoldsTheProgram) {
  const bool typeFirst = GetParam();
  StartProgram();
  if (HasFatalFailure()) return;
  pane_->SendText("HI");
  ASSERT_TRUE(HasReceived(Padded("HI")));
  StopServer();
  if (typeFirst) {
    pane_->SendText("!");
    ASSERT_TRUE(pane_->WaitForRow(24, "MIDI: midi-monitor:input is gone")) << pane_->Capture();
    EXPECT_EQ(FieldText(), Padded("HI!"));
  }
  pane_->SendKeys("Escape");
  ASSERT_TRUE(pane_->WaitForRow(25, "Do you want to quit?")) << pane_->Capture();
  pane_->SendText("y");
  EXPECT_EQ(pane_->WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(EditOrQuitAtOnce, StoppedServer, ::testing::Bool());

// A fast typist at 256, 1024 and 4096 frames a period: every message at the
// receiver at least 40 ms (1920 frames) after the one before.
class LiveGapsAtThePort : public LiveDisplayJackTest, public ::testing::WithParamInterface<int> {
 protected:
  LiveGapsAtThePort() { framesPerPeriod_ = GetParam(); }
};

TEST_P(LiveGapsAtThePort, AreNeverLessThanTheInterval) {
  StartProgram();
  if (HasFatalFailure()) return;
  for (char c : std::string("FAST TYPING")) pane_->SendText(std::string(1, c));
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForCursor(20, 28)) << pane_->Capture();
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<std::string> texts = ReceivedTexts();
    return texts.size() >= 2 && texts.end()[-1] == Padded("FAST TYPING") && texts.end()[-2] == Padded("FAST TYPING");
  }));
  const std::vector<DumpedEvent> received = DumpedEvents(Log("midi-monitor.out"));
  const std::vector<std::uint64_t> gaps = FrameGaps(received);
  std::cout << "live gaps at " << GetParam() << " frames a period: " << Listed(gaps) << "\n";
  ASSERT_GE(gaps.size(), 2u);
  for (std::uint64_t gap : gaps) EXPECT_GE(gap, kIntervalFrames) << Listed(gaps);
  pane_->SendKeys("Escape");
  ASSERT_TRUE(pane_->WaitForRow(25, "Do you want to quit?")) << pane_->Capture();
  pane_->SendText("y");
  EXPECT_EQ(pane_->WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Periods, LiveGapsAtThePort, ::testing::Values(256, 1024, 4096));

}  // namespace
}  // namespace glowpad::midi
