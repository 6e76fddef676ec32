// SPDX-License-Identifier: MIT
// The JACK output for real: a private JACK server on the dummy driver, with
// jack_midi_dump as the receiver. Display messages go through the pacer and
// the output, and are read back from the receiver one by one; then the
// receiver or the server goes away under the output.
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <sstream>

#include "midi/display_message_check.h"
#include "midi/display_pacer.h"
#include "midi/jack_server.h"
#include "midi/midi_ports.h"

namespace glowpad::midi {
namespace {

// Tells when the output's loss handler has run, and how often.
class LossWatch {
 public:
  std::function<void()> Handler() {
    return [this] {
      // Counting under the mutex keeps AwaitTold from missing a change between its check of told_
      // and its sleep.
      std::lock_guard lock(mutex_);
      ++told_;
      changed_.notify_all();
    };
  }
  bool AwaitTold() {
    std::unique_lock lock(mutex_);
    // The condition covers a handler that ran before the wait began, as well as spurious wake-ups.
    // Gives false when kPatience runs out.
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
    // The output is a JACK client of this process, and the base class needs the test's own clients
    // gone before it stops the receiver and the server.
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

  // `at` is in seconds from the sender's construction. Messages due before then go out first, so
  // the pacer sees everything in order of time.
  void Edit(double at, const std::string& text) {
    RunUntil(at);
    Send(pacer_.OfferText(text, Now()));
  }
  void Accept(double at, const std::string& text) {
    RunUntil(at);
    // An accepted text is sent again even when the display already shows it, which is why the test
    // below ends with HELLO twice.
    Send(pacer_.RepeatText(text, Now()));
  }
  // Sends whatever still waits.
  void Finish() { RunUntil(std::numeric_limits<double>::infinity()); }
  const std::vector<Bytes>& Sent() const { return sent_; }

 private:
  double Now() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
  void SleepUntil(double at) const {
    // A deadline that has already passed gives a sleep of zero instead of a negative one.
    std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, at - Now())));
  }
  void RunUntil(double until) {
    // The deadline is read again after each send, as TakeDue may change it. With an infinite
    // `until` the loop goes on until the pacer has none left.
    while (auto deadline = pacer_.Deadline()) {
      if (*deadline > until) break;
      SleepUntil(*deadline);
      Send(pacer_.TakeDue(Now()));
    }
    // Finish passes infinity, which is no time to sleep to; the loop has then already sent what
    // was waiting.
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
  // At least five: the first H, the HELLO that ends the typing, HELLO!, HELLO again and the
  // accepted HELLO.
  ASSERT_GE(sent.size(), 5u);
  EXPECT_LT(sent.size(), 9u) << "fast typing was not coalesced";

  const std::vector<Bytes> received = Received(sent.size());
  ASSERT_EQ(received.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE("message " + std::to_string(i));
    EXPECT_EQ(received[i], sent[i]);
    // Called for its checks of length, header and checksum; the text itself is not used here.
    DisplayedText(received[i]);
  }
  EXPECT_EQ(DisplayedText(received.front()), "H                   ");
  // Counted from the end, because how many messages the fast typing gives depends on timing.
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
  // One message arriving proves that the connection worked before the receiver is taken away.
  ASSERT_EQ(Received(1), std::vector<Bytes>{message});

  StopReceiver(receiver_, "midi-monitor", SIGTERM);
  // Nothing is sent after the receiver stops, so the notice cannot come from a failed Send.
  ASSERT_TRUE(loss.AwaitTold()) << "the loss was not noticed";
  EXPECT_TRUE(output_->Lost());
  EXPECT_EQ(MidiStatusText(*output_), "MIDI: midi-monitor:input is gone");

  const auto start = Clock::now();
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(output_->Send(message));
  // 100 ms for 1000 calls is 0.1 ms each: on a lost output Send must fail at once instead of
  // waiting, and the handler must not run again.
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
  // Closed here, while the server is gone, instead of being left to TearDown.
  output_.reset();
  // Without its server, jack_midi_dump no longer wakes to act on SIGINT.
  StopReceiver(receiver_, "midi-monitor", SIGTERM);
}

TEST_F(MidiJackTest, PortsAreListedAndMatchedOnTheServer) {
  // TearDown stops this receiver under secondName_, so the name has to be the same.
  StartReceiver(second_, "midi-monitor-2");
  // Where the ALSA sequencer exists, the machine's own ports could be listed too, so the exact
  // text is checked only without it.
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
  // Case does not matter, and a full client name wins over a partial match: midi-monitor is also
  // part of midi-monitor-2, yet the choice is not ambiguous. Plain "monitor" below is only a part
  // of both and is refused.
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

}  // namespace
}  // namespace glowpad::midi
