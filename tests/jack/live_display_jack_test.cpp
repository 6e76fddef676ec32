// SPDX-License-Identifier: MIT
// The live display end to end: the built program in a real terminal (a tmux
// pane) with --port jack:midi-monitor, sending to jack_midi_dump on a private
// JACK server; then the receiver goes away while the program runs.
#include <gtest/gtest.h>

#include <algorithm>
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

  // The texts the receiver has shown so far, each message checked whole.
  std::vector<std::string> ReceivedTexts() const {
    std::vector<std::string> texts;
    for (const Bytes& message : DumpedMessages(Log("midi-monitor.out"))) {
      texts.push_back(DisplayedText(message));
    }
    return texts;
  }

  std::optional<TmuxPane> pane_;
};

TEST_F(LiveDisplayJackTest, FieldIsMirroredOnTheDeviceAndALostPortIsShownWhileTheRunGoesOn) {
  ASSERT_TRUE(pane_->Start("env LANG=C.UTF-8 JACK_DEFAULT_SERVER=" + ShellQuoted(serverName_) +
                           " " + ShellQuoted(GLOWPAD_BINARY) + " --port jack:midi-monitor"));
  ASSERT_TRUE(pane_->WaitForCursor(12, 28)) << pane_->Capture();
  EXPECT_EQ(pane_->Row(24), "MIDI: midi-monitor:input");

  // Typed, edited (a character added and, once the device shows it, taken
  // back: sooner, the pacer would rightly never send it), accepted.
  pane_->SendText("HELLO");
  ASSERT_TRUE(WaitFor([&] { return FieldText() == Padded("HELLO"); })) << pane_->Capture();
  pane_->SendText("!");
  ASSERT_TRUE(WaitFor([&] { return FieldText() == Padded("HELLO!"); })) << pane_->Capture();
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<std::string> texts = ReceivedTexts();
    return std::find(texts.begin(), texts.end(), Padded("HELLO!")) != texts.end();
  }));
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
    return texts.size() >= 3 && texts.end()[-1] == Padded("HELLO") &&
           texts.end()[-2] == Padded("HELLO");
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
  ASSERT_TRUE(pane_->WaitForRow(23, "Your message is saved in the file SONG.SYX"))
      << pane_->Capture();
  EXPECT_EQ(ReadFileBytes(scratch_.path() / "SONG.SYX"),
            std::string("\xF0\x41\x10\x16\x12\x20\x00\x00HELLO\x6C\xF7", 15));
  pane_->SendText("x");
  ASSERT_TRUE(pane_->WaitForCursor(12, 28)) << pane_->Capture();
  EXPECT_EQ(pane_->Row(24), "MIDI: midi-monitor:input is gone");
  pane_->SendText("J");  // an edit for the lost port
  ASSERT_TRUE(WaitFor([&] { return FieldText() == Padded("JELLO"); })) << pane_->Capture();
  pane_->SendKeys("Escape");
  ASSERT_TRUE(pane_->WaitForRow(25, "Do you want to quit?")) << pane_->Capture();
  pane_->SendText("y");
  EXPECT_EQ(pane_->WaitForExit(), 0);
}

}  // namespace
}  // namespace glowpad::midi
