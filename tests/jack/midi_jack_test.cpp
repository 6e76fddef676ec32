// SPDX-License-Identifier: MIT
// The JACK output for real: a private JACK server on the dummy driver, with
// jack_midi_dump as the receiver. Display messages go through the pacer and
// the output, and are read back from the receiver one by one; then the
// receiver or the server goes away under the output.
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <sstream>

#include "display_message_check.h"
#include "midi/display_pacer.h"
#include "jack_server.h"
#include "midi/midi_ports.h"

namespace glowpad::midi {
namespace {

// Tells when the output's loss handler has run, and how often.
class LossWatch {
 public:
  std::function<void()> Handler() {
    return [this] {
      std::lock_guard lock(mutex_);
      ++told_;
      changed_.notify_all();
    };
  }
  bool AwaitTold() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [this] { return told_ > 0; });
  }
  int Told() {
    std::lock_guard lock(mutex_);
    return told_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int told_ = 0;
};

class MidiJackTest : public JackServerTest {
 protected:
  void TearDown() override {
    output_.reset();
    JackServerTest::TearDown();
  }

  void Open(const std::string& port) {
    std::string error;
    output_ = OpenMidiOutput(port, &error);
    ASSERT_NE(output_, nullptr) << error;
  }

  std::unique_ptr<MidiOutput> output_;
};

// Drives the pacer in real time, as the program's event loop does: sleeps
// to each deadline, sends what is due, and offers each edit at its time.
class LiveSender {
 public:
  explicit LiveSender(MidiOutput& output) : output_(output), start_(Clock::now()) {}

  void Edit(double at, const std::string& text) {
    RunUntil(at);
    Send(pacer_.OfferText(text, Now()));
  }
  void Accept(double at, const std::string& text) {
    RunUntil(at);
    Send(pacer_.RepeatText(text, Now()));
  }
  // Sends whatever still waits.
  void Finish() { RunUntil(std::numeric_limits<double>::infinity()); }
  const std::vector<Bytes>& Sent() const { return sent_; }

 private:
  double Now() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
  void SleepUntil(double at) const {
    std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, at - Now())));
  }
  void RunUntil(double until) {
    while (auto deadline = pacer_.Deadline()) {
      if (*deadline > until) break;
      SleepUntil(*deadline);
      Send(pacer_.TakeDue(Now()));
    }
    if (std::isfinite(until)) SleepUntil(until);
  }
  void Send(std::optional<Bytes> message) {
    if (!message) return;
    EXPECT_TRUE(output_.Send(*message));
    sent_.push_back(std::move(*message));
  }

  MidiOutput& output_;
  const Clock::time_point start_;
  DisplayPacer pacer_;
  std::vector<Bytes> sent_;
};

TEST_F(MidiJackTest, DisplayMessagesArriveOneByOne) {
  Open("jack:midi-monitor");
  EXPECT_EQ(output_->Name(), "midi-monitor:input");
  EXPECT_EQ(MidiStatusText(*output_), "MIDI: midi-monitor:input");

  // HELLO typed fast, an edit undone, and the message accepted.
  LiveSender sender(*output_);
  const char* typed[] = {"H", "HE", "HEL", "HELL", "HELLO"};
  for (int i = 0; i < 5; ++i) sender.Edit(i * 0.010, typed[i]);
  sender.Edit(0.200, "HELLO!");
  sender.Edit(0.300, "HELLO");
  sender.Accept(0.400, "HELLO");
  sender.Finish();
  const std::vector<Bytes>& sent = sender.Sent();
  ASSERT_GE(sent.size(), 5u);
  EXPECT_LT(sent.size(), 9u) << "fast typing was not coalesced";

  const std::vector<Bytes> received = Received(sent.size());
  ASSERT_EQ(received.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE("message " + std::to_string(i));
    EXPECT_EQ(received[i], sent[i]);
    DisplayedText(received[i]);
  }
  EXPECT_EQ(DisplayedText(received.front()), "H                   ");
  EXPECT_EQ(DisplayedText(received[received.size() - 3]), "HELLO!              ");
  EXPECT_EQ(DisplayedText(received[received.size() - 2]), "HELLO               ");
  EXPECT_EQ(DisplayedText(received.back()), "HELLO               ");
  EXPECT_FALSE(output_->Lost());
}

TEST_F(MidiJackTest, ReceiverGoneIsNoticedWithNothingSentAndSendingGoesOn) {
  Open("jack:midi-monitor");
  LossWatch loss;
  output_->SetLossHandler(loss.Handler());
  const Bytes message = sysex::DisplayMessage(sysex::PaddedToDisplay("BYE"));
  ASSERT_TRUE(output_->Send(message));
  ASSERT_EQ(Received(1), std::vector<Bytes>{message});

  StopReceiver(receiver_, "midi-monitor", SIGTERM);
  ASSERT_TRUE(loss.AwaitTold()) << "the loss was not noticed";
  EXPECT_TRUE(output_->Lost());
  EXPECT_EQ(MidiStatusText(*output_), "MIDI: midi-monitor:input is gone");

  const auto start = Clock::now();
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(output_->Send(message));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(loss.Told(), 1);
}

TEST_F(MidiJackTest, ServerGoneIsNoticedAndTheOutputStillCloses) {
  Open("jack:midi-monitor");
  LossWatch loss;
  output_->SetLossHandler(loss.Handler());
  const int status = server_->Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  ASSERT_TRUE(loss.AwaitTold()) << "the server's shutdown was not noticed";
  EXPECT_FALSE(output_->Send(sysex::DisplayMessage(sysex::PaddedToDisplay("BYE"))));
  output_.reset();
  // Without its server, jack_midi_dump no longer wakes to act on SIGINT.
  StopReceiver(receiver_, "midi-monitor", SIGTERM);
}

TEST_F(MidiJackTest, PortsAreListedAndMatchedOnTheServer) {
  StartReceiver(second_, "midi-monitor-2");
  if (access("/dev/snd/seq", F_OK) != 0) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(ListMidiPorts(out, err), 0);
    EXPECT_EQ(out.str(),
              " Port    Client name                      Port name\n"
              "jack     midi-monitor                     input\n"
              "jack     midi-monitor-2                   input\n");
    EXPECT_EQ(err.str(), "");
  }

  Open("jack:midi-monitor-2");
  EXPECT_EQ(output_->Name(), "midi-monitor-2:input");
  output_.reset();
  Open("jack:MIDI-MONITOR");
  EXPECT_EQ(output_->Name(), "midi-monitor:input");
  output_.reset();

  std::string error;
  EXPECT_EQ(OpenMidiOutput("jack:monitor", &error), nullptr);
  EXPECT_EQ(error,
            "\"jack:monitor\" matches 2 ports: \"midi-monitor:input\", \"midi-monitor-2:input\"");
  EXPECT_EQ(OpenMidiOutput("jack:synth", &error), nullptr);
  EXPECT_EQ(error, "no port matches \"jack:synth\"; glowpad --list-ports shows them");
}

// The command line: `glowpad -m ... -p jack:...` run as a user runs it.
class CommandLineToJack : public MidiJackTest {
 protected:
  // Runs glowpad with `arguments` to its end; its wait status.
  int RunGlowpad(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), GLOWPAD_BINARY);
    Child glowpad(arguments, Log("glowpad.out"), Log("glowpad.err"));
    EXPECT_TRUE(glowpad.Started());
    return glowpad.Wait();
  }
  std::string Errors() const { return ReadText(Log("glowpad.err")); }
};

// Every message arrives once and in order, the last one too although the
// program ends right after it; the program ends no sooner than an interval
// after its last message.
TEST_F(CommandLineToJack, SendsEachMessageInOrderAndLosesNoneAtTheEnd) {
  const auto start = Clock::now();
  const int status = RunGlowpad({"-m", "HELLO", "-m", "HI", "-m", "", "-p", "jack:midi-monitor"});
  const auto took = Clock::now() - start;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << Errors();
  EXPECT_EQ(Errors(), "");
  EXPECT_GE(took, std::chrono::milliseconds(120));
  const std::vector<Bytes> expected = {
      {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x6C, 0xF7},
      {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x49, 0x4F, 0xF7},
      {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x60, 0xF7},
  };
  EXPECT_EQ(Received(3), expected);
  EXPECT_EQ(ReadText(Log("glowpad.out")), "");
}

// More messages at once than the output's buffer holds: each waits for room,
// none is dropped.
TEST_F(CommandLineToJack, ABurstLargerThanTheBufferArrivesWhole) {
  constexpr int kCount = 400;
  std::vector<std::string> arguments = {"-i", "0", "--pad", "-p", "jack:midi-monitor"};
  for (int i = 1; i <= kCount; ++i) arguments.insert(arguments.end(), {"-m", "M" + std::to_string(i)});
  const int status = RunGlowpad(arguments);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << Errors();
  const std::vector<Bytes> received = Received(kCount);
  ASSERT_EQ(received.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    SCOPED_TRACE("message " + std::to_string(i + 1));
    std::string text = DisplayedText(received[static_cast<std::size_t>(i)]);
    EXPECT_EQ(text.erase(text.find_last_not_of(' ') + 1), "M" + std::to_string(i + 1));
  }
}

TEST_F(CommandLineToJack, AReceiverGoneMidwayEndsTheRunWithOneLine) {
  Child glowpad({GLOWPAD_BINARY, "-i", "400", "-m", "ONE", "-m", "TWO", "-m", "THREE", "-m", "FOUR", "-p",
                 "jack:midi-monitor"},
                Log("glowpad.out"), Log("glowpad.err"));
  ASSERT_TRUE(glowpad.Started());
  ASSERT_EQ(Received(1).size(), 1u);
  StopReceiver(receiver_, "midi-monitor", SIGTERM);
  const int status = glowpad.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  const std::string errors = Errors();
  EXPECT_TRUE(errors.starts_with("glowpad: midi-monitor:input is gone (")) << errors;
  EXPECT_TRUE(errors.ends_with(" of 4 messages sent)\n")) << errors;
}

// The bash completion offers the server's ports from glowpad --list-ports,
// from just after the colon that bash completes at.
TEST_F(CommandLineToJack, CompletionOffersTheServersPorts) {
  StartReceiver(second_, "midi-monitor-2");
  const std::string script = std::string("source '") + GLOWPAD_COMPLETION +
                             "'; COMP_LINE='glowpad -m HI -p jack:midi'; COMP_POINT=${#COMP_LINE}; "
                             "_glowpad '" GLOWPAD_BINARY "' '' ''; printf '%s\\n' \"${COMPREPLY[@]}\"";
  Child bash({"bash", "-c", script}, Log("bash.out"), Log("bash.err"));
  const int status = bash.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadText(Log("bash.err"));
  EXPECT_EQ(ReadText(Log("bash.out")), "midi-monitor-2:input\nmidi-monitor:input\n");
  EXPECT_EQ(ReadText(Log("bash.err")), "");
}

TEST_F(CommandLineToJack, APortThatDoesNotMatchIsOneLine) {
  const int status = RunGlowpad({"-m", "HI", "-p", "jack:synth"});
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(Errors(), "glowpad: no port matches \"jack:synth\"; glowpad --list-ports shows them\n");
}

// The other models through the port: the GS text, then the dot picture,
// each whole.
TEST_F(CommandLineToJack, GsTextAndDotPictureArriveWhole) {
  {
    std::ofstream picture(Log("corners.txt"));
    picture << "#..............#\n";
    for (int row = 1; row < 15; ++row) picture << "................\n";
    picture << "#..............#\n";
  }
  const int status = RunGlowpad({"--model", "sc55", "-m", "HI", "--picture", Log("corners.txt").string(), "-p",
                                 "jack:midi-monitor"});
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << Errors();
  Bytes text = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 0x48, 0x49};
  text.insert(text.end(), 30, 0x20);
  text.insert(text.end(), {0x1F, 0xF7});
  Bytes picture = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x01, 0x00};
  Bytes dots(64, 0x00);
  dots[0] = dots[15] = dots[48] = dots[63] = 0x10;
  picture.insert(picture.end(), dots.begin(), dots.end());
  picture.insert(picture.end(), {0x2F, 0xF7});
  EXPECT_EQ(Received(2), (std::vector<Bytes>{text, picture}));
}

}  // namespace
}  // namespace glowpad::midi
