// SPDX-License-Identifier: MIT
// The JACK output for real: a private JACK server on the dummy driver, with
// jack_midi_dump -a as the receiver, which prints the frame each message
// arrived at. Display messages go through the pacer and the output, and are
// read back from the receiver one by one; the gaps between them are measured
// in frames at periods of 256, 1024 and 4096; then the receiver goes away
// and comes back, or the server stops answering, under the output.
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <regex>
#include <sstream>

#include "display_message_check.h"
#include "jack_server.h"
#include "midi/display_pacer.h"
#include "midi/midi_ports.h"
#include "sysex/midi_file_writer.h"
#include "tmux_pane.h"

namespace glowpad::midi {
namespace {

// Tells when the output's change handler has run, and how often.
class ChangeWatch {
 public:
  std::function<void()> Handler() {
    return [this] {
      std::lock_guard lock(mutex_);
      ++told_;
      changed_.notify_all();
    };
  }
  // True once the handler has run `count` times in all.
  bool AwaitTold(int count = 1) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return told_ >= count; });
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

  void Open(const std::string& port, const OutputSettings& settings = {}) {
    std::string error;
    output_ = OpenMidiOutput(port, settings, &error);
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
  Open("jack:midi-monitor", {.spacing = kDisplayMessageSpacing});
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

  const std::vector<DumpedEvent> received = ReceivedEvents(sent.size());
  ASSERT_EQ(received.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE("message " + std::to_string(i));
    EXPECT_EQ(received[i].bytes, sent[i]);
    DisplayedText(received[i].bytes);
  }
  EXPECT_EQ(DisplayedText(received.front().bytes), "H                   ");
  EXPECT_EQ(DisplayedText(received[received.size() - 3].bytes), "HELLO!              ");
  EXPECT_EQ(DisplayedText(received[received.size() - 2].bytes), "HELLO               ");
  EXPECT_EQ(DisplayedText(received.back().bytes), "HELLO               ");
  for (std::uint64_t gap : FrameGaps(received)) EXPECT_GE(gap, kIntervalFrames);
  EXPECT_FALSE(output_->Lost());
}

TEST_F(MidiJackTest, ReceiverGoneIsNoticedWithNothingSentAndSendingGoesOn) {
  Open("jack:midi-monitor");
  ChangeWatch change;
  output_->SetChangeHandler(change.Handler());
  const Bytes message = sysex::DisplayMessage(sysex::PaddedToDisplay("BYE"));
  ASSERT_TRUE(output_->Send(message));
  ASSERT_EQ(Received(1), std::vector<Bytes>{message});

  StopReceiver(receiver_, "midi-monitor", SIGTERM);
  ASSERT_TRUE(change.AwaitTold()) << "the loss was not noticed";
  EXPECT_TRUE(output_->Lost());
  EXPECT_EQ(MidiStatusText(*output_), "MIDI: midi-monitor:input is gone");

  const auto start = Clock::now();
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(output_->Send(message));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(change.Told(), 1);
}

// A receiver restarted under the same name is connected to again, when the
// output follows the destination's return; one that does not stays lost.
TEST_F(MidiJackTest, AReceiverRestartedUnderItsNameIsUsedAgain) {
  for (const bool follow : {true, false}) {
    SCOPED_TRACE(follow ? "following the return" : "not following it");
    if (!receiver_) StartReceiver(receiver_, "midi-monitor", "before");
    Open("jack:midi-monitor", {.followReturn = follow});
    ChangeWatch change;
    output_->SetChangeHandler(change.Handler());
    StopReceiver(receiver_, "midi-monitor", SIGTERM);
    ASSERT_TRUE(change.AwaitTold(1));
    EXPECT_TRUE(output_->Lost());

    const std::string log = follow ? "after" : "after-unfollowed";
    StartReceiver(receiver_, "midi-monitor", log);
    const Bytes message = sysex::DisplayMessage(sysex::PaddedToDisplay("AGAIN"));
    if (follow) {
      ASSERT_TRUE(change.AwaitTold(2)) << "the return was not noticed";
      EXPECT_FALSE(output_->Lost());
      EXPECT_EQ(MidiStatusText(*output_), "MIDI: midi-monitor:input");
      ASSERT_TRUE(output_->Send(message));
      EXPECT_EQ(Received(1, log), std::vector<Bytes>{message});
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));  // time enough to come back
      EXPECT_TRUE(output_->Lost());
      EXPECT_FALSE(output_->Send(message));
      EXPECT_EQ(change.Told(), 1);
    }
    output_.reset();
  }
}

TEST_F(MidiJackTest, ServerGoneIsNoticedAndTheOutputStillCloses) {
  Open("jack:midi-monitor");
  ChangeWatch change;
  output_->SetChangeHandler(change.Handler());
  const int status = server_->Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  ASSERT_TRUE(change.AwaitTold()) << "the server's shutdown was not noticed";
  EXPECT_FALSE(output_->Send(sysex::DisplayMessage(sysex::PaddedToDisplay("BYE"))));
  output_.reset();
  // Without its server, jack_midi_dump no longer wakes to act on SIGINT.
  StopReceiver(receiver_, "midi-monitor", SIGTERM);
}

// A server stopped with SIGSTOP answers nothing: a message no period takes
// marks the port lost, until the server runs again; an output that was
// never sent to closes all the same, after a bounded wait.
TEST_F(MidiJackTest, AServerThatStopsAnsweringHoldsNothingUp) {
  Open("jack:midi-monitor", {.followReturn = true});
  ChangeWatch change;
  output_->SetChangeHandler(change.Handler());
  StopServer();
  const Bytes message = sysex::DisplayMessage(sysex::PaddedToDisplay("HELLO?"));
  ASSERT_TRUE(output_->Send(message));
  ASSERT_TRUE(change.AwaitTold(1)) << "the stalled server was not noticed";
  EXPECT_TRUE(output_->Lost());
  EXPECT_FALSE(output_->WaitUntilSent(std::chrono::milliseconds(10)));
  server_->Signal(SIGCONT);
  serverStopped_ = false;
  ASSERT_TRUE(change.AwaitTold(2)) << "the server running again was not noticed";
  EXPECT_FALSE(output_->Lost());
  const Bytes again = sysex::DisplayMessage(sysex::PaddedToDisplay("AGAIN"));
  ASSERT_TRUE(output_->Send(again));
  const std::vector<Bytes> received = Received(2);
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.back(), again);
  output_.reset();

  Open("jack:midi-monitor");
  StopServer();
  const auto closing = Clock::now();
  output_.reset();
  EXPECT_LT(Clock::now() - closing, kPatience) << "closing waited for the server";
}

TEST_F(MidiJackTest, PortsAreListedAsPortTakesThemAndMatchedOnTheServer) {
  StartReceiver(second_, secondName_);
  if (access("/dev/snd/seq", F_OK) != 0) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(ListMidiPorts(out, err), 0);
    EXPECT_EQ(out.str(),
              "Port                       Client name     Port name\n"
              "jack:midi-monitor:input    midi-monitor    input\n"
              "jack:midi-monitor-2:input  midi-monitor-2  input\n");
    EXPECT_EQ(err.str(), "");
  }

  Open("jack:midi-monitor-2");
  EXPECT_EQ(output_->Name(), "midi-monitor-2:input");
  output_.reset();
  Open("jack:MIDI-MONITOR");
  EXPECT_EQ(output_->Name(), "midi-monitor:input");
  output_.reset();

  std::string error;
  EXPECT_EQ(OpenMidiOutput("jack:monitor", {}, &error), nullptr);
  EXPECT_EQ(error, "\"jack:monitor\" matches 2 ports: \"midi-monitor:input\", \"midi-monitor-2:input\"");
  EXPECT_EQ(OpenMidiOutput("jack:synth", {}, &error), nullptr);
  EXPECT_EQ(error, "no port matches \"jack:synth\"; glowpad --list-ports shows them");
}

// The command line: `glowpad -m ... -p jack:...` run as a user runs it.
class CommandLineToJack : public MidiJackTest {
 protected:
  // Runs glowpad with `arguments` to its end, standard input from `input`
  // when given; its wait status.
  int RunGlowpad(std::vector<std::string> arguments, const std::filesystem::path& input = {}) {
    arguments.insert(arguments.begin(), GLOWPAD_BINARY);
    Child glowpad(arguments, Log("glowpad.out"), Log("glowpad.err"), input);
    EXPECT_TRUE(glowpad.Started());
    return glowpad.Wait();
  }
  std::string Errors() const { return ReadText(Log("glowpad.err")); }
};

bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

const std::vector<Bytes> kHelloHiEmpty = {
    {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x6C, 0xF7},
    {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x49, 0x4F, 0xF7},
    {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x60, 0xF7},
};

// Every message arrives once and in order, the last one too although the
// program ends right after it; the program ends no sooner than an interval
// after its last message.
TEST_F(CommandLineToJack, SendsEachMessageInOrderAndLosesNoneAtTheEnd) {
  const auto start = Clock::now();
  const int status = RunGlowpad({"-m", "HELLO", "-m", "HI", "-m", "", "-p", "jack:midi-monitor"});
  const auto took = Clock::now() - start;
  EXPECT_TRUE(ExitedWith(status, 0)) << status << ": " << Errors();
  EXPECT_EQ(Errors(),
            "glowpad: warning: units with control ROM 2.x ignore an empty message; --pad clears the display\n");
  EXPECT_GE(took, std::chrono::milliseconds(120));
  EXPECT_EQ(Received(3), kHelloHiEmpty);
  EXPECT_EQ(ReadText(Log("glowpad.out")), "");
}

// More messages at once than the output's buffer holds: each waits for room,
// none is dropped, and at -i 0 each still keeps the time it takes on a MIDI
// cable from the next (30 bytes: 9.6 ms, 460.8 frames).
TEST_F(CommandLineToJack, ABurstLargerThanTheBufferArrivesWholeAtCableSpeed) {
  constexpr int kCount = 200;
  std::vector<std::string> arguments = {"-i", "0", "--pad", "-p", "jack:midi-monitor"};
  for (int i = 1; i <= kCount; ++i) arguments.insert(arguments.end(), {"-m", "M" + std::to_string(i)});
  const int status = RunGlowpad(arguments);
  EXPECT_TRUE(ExitedWith(status, 0)) << status << ": " << Errors();
  // Some of the 200 have a checksum of 00h.
  EXPECT_EQ(Errors(),
            "glowpad: warning: some receivers refuse a checksum of 00h; add or change a character\n"
            "glowpad: warning: first-generation units may lose messages closer than 40 ms\n");
  const std::vector<DumpedEvent> received = ReceivedEvents(kCount);
  ASSERT_EQ(received.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    SCOPED_TRACE("message " + std::to_string(i + 1));
    std::string text = DisplayedText(received[static_cast<std::size_t>(i)].bytes);
    EXPECT_EQ(text.erase(text.find_last_not_of(' ') + 1), "M" + std::to_string(i + 1));
  }
  const std::vector<std::uint64_t> gaps = FrameGaps(received);
  EXPECT_GE(*std::min_element(gaps.begin(), gaps.end()), 461u) << Listed(gaps);
}

// The batch run ends with status 1 when the port goes, and stays ended for a
// receiver that comes back under the same name.
TEST_F(CommandLineToJack, AReceiverGoneMidwayEndsTheRunWithOneLine) {
  Child glowpad(
      {GLOWPAD_BINARY, "-i", "400", "-m", "ONE", "-m", "TWO", "-m", "THREE", "-m", "FOUR", "-p", "jack:midi-monitor"},
      Log("glowpad.out"), Log("glowpad.err"));
  ASSERT_TRUE(glowpad.Started());
  ASSERT_EQ(Received(1).size(), 1u);
  StopReceiver(receiver_, "midi-monitor", SIGTERM);
  StartReceiver(receiver_, "midi-monitor", "restarted");
  const int status = glowpad.Wait();
  EXPECT_TRUE(ExitedWith(status, 1)) << status;
  const std::string errors = Errors();
  EXPECT_TRUE(errors.starts_with("glowpad: midi-monitor:input is gone (")) << errors;
  EXPECT_TRUE(errors.ends_with(" of 4 delivered to the port)\n")) << errors;
  EXPECT_EQ(DumpedEvents(Log("restarted.out")).size(), 0u);
}

// jackd stopped with SIGSTOP while the run sends: it ends, with status 1,
// counting as delivered only the message the receiver got, not the one that
// waits in the program's buffer.
TEST_F(CommandLineToJack, AServerThatStopsAnsweringEndsTheRun) {
  Child glowpad({GLOWPAD_BINARY, "-i", "300", "-m", "ONE", "-m", "TWO", "-m", "THREE", "-p", "jack:midi-monitor"},
                Log("glowpad.out"), Log("glowpad.err"));
  ASSERT_TRUE(glowpad.Started());
  ASSERT_EQ(Received(1).size(), 1u);
  StopServer();
  const int status = glowpad.Wait();  // -1: it did not end
  EXPECT_TRUE(ExitedWith(status, 1)) << status;
  EXPECT_EQ(Errors(), "glowpad: midi-monitor:input is gone (1 of 3 delivered to the port)\n");
  EXPECT_EQ(DumpedEvents(Log("midi-monitor.out")).size(), 1u);
}

// A name that only a JACK port has, given as an ALSA port: the hint.
TEST_F(CommandLineToJack, AnAlsaNameOfAJackPortGetsTheHint) {
  if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has a sequencer";
  int status = RunGlowpad({"-m", "HI", "-p", "midi-monitor"});
  EXPECT_TRUE(ExitedWith(status, 1)) << status;
  EXPECT_EQ(Errors(), "glowpad: no ALSA sequencer on this machine; did you mean -p jack:midi-monitor?\n");
  status = RunGlowpad({"-m", "HI", "-p", "synth"});
  EXPECT_TRUE(ExitedWith(status, 1)) << status;
  EXPECT_EQ(Errors(), "glowpad: no ALSA sequencer on this machine\n");
}

// The completion offers the first column of glowpad --list-ports, from just
// after the colon that bash completes at; a 54-character client name whole,
// which -p then takes.
TEST_F(CommandLineToJack, CompletionOffersTheServersPortsWholeAndPortTakesThem) {
  secondName_ = "a-synthesiser-with-a-client-name-of-fifty-four-letters";
  ASSERT_EQ(secondName_.size(), 54u);
  StartReceiver(second_, secondName_, "long");
  const auto complete = [&](const std::string& line) {
    const std::string script = std::string("source '") + GLOWPAD_COMPLETION + "'; COMP_LINE='" + line +
                               "'; COMP_POINT=${#COMP_LINE}; _glowpad '" GLOWPAD_BINARY
                               "' '' ''; printf '%s\\n' \"${COMPREPLY[@]}\"";
    Child bash({"bash", "-c", script}, Log("bash.out"), Log("bash.err"));
    const int status = bash.Wait();
    EXPECT_TRUE(ExitedWith(status, 0)) << ReadText(Log("bash.err"));
    EXPECT_EQ(ReadText(Log("bash.err")), "");
    return ReadText(Log("bash.out"));
  };
  EXPECT_EQ(complete("glowpad -m HI -p jack:"), secondName_ + ":input\nmidi-monitor:input\n");
  EXPECT_EQ(complete("glowpad -m HI -p jack:a-synth"), secondName_ + ":input\n");

  const int status = RunGlowpad({"--pad", "-m", "LONG", "-p", "jack:" + secondName_ + ":input"});
  EXPECT_TRUE(ExitedWith(status, 0)) << status << ": " << Errors();
  ASSERT_EQ(Received(1, "long").size(), 1u);
  EXPECT_EQ(DisplayedText(Received(1, "long")[0]), "LONG                ");
}

TEST_F(CommandLineToJack, APortThatDoesNotMatchIsOneLine) {
  const int status = RunGlowpad({"-m", "HI", "-p", "jack:synth"});
  EXPECT_TRUE(ExitedWith(status, 1)) << status;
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
  const int status =
      RunGlowpad({"--model", "sc55", "-m", "HI", "--picture", Log("corners.txt").string(), "-p", "jack:midi-monitor"});
  EXPECT_TRUE(ExitedWith(status, 0)) << status << ": " << Errors();
  const Bytes text = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 0x48, 0x49, 0x5F, 0xF7};
  Bytes picture = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x01, 0x00};
  Bytes dots(64, 0x00);
  dots[0] = dots[15] = dots[48] = dots[63] = 0x10;
  picture.insert(picture.end(), dots.begin(), dots.end());
  picture.insert(picture.end(), {0x2F, 0xF7});
  EXPECT_EQ(Received(2), (std::vector<Bytes>{text, picture}));
}

// A reset and a 7Dh command first, then the text for each model in turn,
// every one at least the interval after the one before.
TEST_F(CommandLineToJack, ResetsCommandsAndEveryModelsTextArrivePaced) {
  const int status = RunGlowpad({"--reset", "gs", "--synth-command", "synth=mt32", "--model", "mt32,sc55,xg", "-m",
                                 "HI", "-p", "jack:midi-monitor"});
  EXPECT_TRUE(ExitedWith(status, 0)) << status << ": " << Errors();
  EXPECT_EQ(Errors(), "");
  const std::vector<DumpedEvent> received = ReceivedEvents(5);
  std::vector<Bytes> bytes;
  for (const DumpedEvent& event : received) bytes.push_back(event.bytes);
  EXPECT_EQ(bytes, (std::vector<Bytes>{
                       {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7},
                       {0xF0, 0x7D, 0x03, 0x00, 0xF7},
                       {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x49, 0x4F, 0xF7},
                       {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 0x48, 0x49, 0x5F, 0xF7},
                       {0xF0, 0x43, 0x10, 0x4C, 0x06, 0x00, 0x00, 0x48, 0x49, 0xF7},
                   }));
  const std::vector<std::uint64_t> gaps = FrameGaps(received);
  for (std::uint64_t gap : gaps) EXPECT_GE(gap, kIntervalFrames) << Listed(gaps);
}

// --send: files whose messages are checked first, then sent in order.
class SendToJack : public CommandLineToJack {
 protected:
  std::filesystem::path Write(const std::string& name, const std::vector<Bytes>& messages) {
    Bytes bytes;
    for (const Bytes& message : messages) bytes.insert(bytes.end(), message.begin(), message.end());
    return WriteBytes(name, bytes);
  }
  std::filesystem::path WriteBytes(const std::string& name, const Bytes& bytes) {
    std::ofstream(Log(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return Log(name);
  }
};

std::vector<Bytes> Padded(std::initializer_list<const char*> texts) {
  std::vector<Bytes> messages;
  for (const char* text : texts) messages.push_back(sysex::DisplayMessage(sysex::PaddedToDisplay(text)));
  return messages;
}

// A .syx and a Standard MIDI File of three messages each: the six in order,
// each at least the interval after the one before.
TEST_F(SendToJack, SendsTheMessagesOfEachFileInOrderSpaced) {
  const std::vector<Bytes> raw = Padded({"ONE", "TWO", "THREE"});
  const std::vector<Bytes> song = Padded({"FOUR", "FIVE", "SIX"});
  const auto syx = Write("three.syx", raw);
  const auto mid = WriteBytes("titles.mid", sysex::SysexSequenceFile(song, 500));
  const int status = RunGlowpad({"--send", syx, mid, "-p", "jack:midi-monitor"});
  EXPECT_TRUE(ExitedWith(status, 0)) << status << ": " << Errors();
  EXPECT_EQ(Errors(), "");
  const std::vector<DumpedEvent> received = ReceivedEvents(6);
  std::vector<Bytes> bytes;
  for (const DumpedEvent& event : received) bytes.push_back(event.bytes);
  EXPECT_EQ(bytes, Padded({"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX"}));
  const std::vector<std::uint64_t> gaps = FrameGaps(received);
  for (std::uint64_t gap : gaps) EXPECT_GE(gap, kIntervalFrames) << Listed(gaps);
}

// A bad checksum stops the run before anything is sent; --force sends the
// messages as they are.
TEST_F(SendToJack, AMessageThatIsNotValidIsSentOnlyWithForce) {
  std::vector<Bytes> messages = Padded({"ONE", "TWO"});
  const std::uint8_t checksum = messages[1][28];
  messages[1][28] ^= 0x01;
  const auto bad = Write("bad.syx", messages);
  int status = RunGlowpad({"--send", bad, "-p", "jack:midi-monitor"});
  EXPECT_TRUE(ExitedWith(status, 1)) << status;
  EXPECT_EQ(Errors(), "glowpad: " + bad.string() + ", message 2: checksum bad (expected " +
                          sysex::HexBytes(std::span(&checksum, 1)) +
                          "); nothing sent (--force sends the messages as they are)\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(DumpedEvents(Log("midi-monitor.out")).size(), 0u);

  status = RunGlowpad({"--send", "-f", bad, "-p", "jack:midi-monitor"});
  EXPECT_TRUE(ExitedWith(status, 0)) << status << ": " << Errors();
  EXPECT_EQ(Received(2), messages);
}

// --send - reads standard input, a Standard MIDI File by its content.
TEST_F(SendToJack, StandardInputIsAFileToo) {
  const auto song = WriteBytes("song", sysex::SysexSequenceFile(Padded({"IN", "PUT"}), 40));
  const int status = RunGlowpad({"--send", "-", "-p", "jack:midi-monitor"}, song);
  EXPECT_TRUE(ExitedWith(status, 0)) << status << ": " << Errors();
  EXPECT_EQ(Received(2), Padded({"IN", "PUT"}));
}

// Hex text, as forums and dump tools print it, is sent as the bytes it
// spells; from standard input too.
TEST_F(SendToJack, HexTextIsSentAsTheBytesItSpells) {
  {
    std::ofstream(Log("pasted.txt")) << "# HELLO\nF0 41 10 16 12 20 00 00\n0x48,0x45,0x4C,0x4C,0x4F, 6C F7\nF07D00F7\n";
  }
  const int status = RunGlowpad({"--send", "-", "-p", "jack:midi-monitor"}, Log("pasted.txt"));
  EXPECT_TRUE(ExitedWith(status, 0)) << status << ": " << Errors();
  EXPECT_EQ(Received(2), (std::vector<Bytes>{sysex::DisplayMessage("HELLO"), {0xF0, 0x7D, 0x00, 0xF7}}));
}

// -m - reads one message a line from standard input.
TEST_F(SendToJack, MessagesFromStandardInputAreSent) {
  { std::ofstream(Log("lines.txt")) << "FIRST\nSECOND\n"; }
  const int status = RunGlowpad({"--pad", "-m", "-", "-m", "LAST", "-p", "jack:midi-monitor"}, Log("lines.txt"));
  EXPECT_TRUE(ExitedWith(status, 0)) << status << ": " << Errors();
  EXPECT_EQ(Received(3), Padded({"FIRST", "SECOND", "LAST"}));
}

// Progress on a terminal's standard error, for a run of more than a second.
TEST_F(SendToJack, ProgressIsShownOnATerminal) {
  if (system("command -v tmux >/dev/null") != 0) GTEST_SKIP() << "tmux is not installed";
  std::vector<Bytes> messages;
  for (int i = 0; i < 30; ++i) messages.push_back(Padded({"STEP"})[0]);
  const auto many = Write("many.syx", messages);
  TmuxPane pane("glowpad-send-jack-" + std::to_string(getpid()), scratch_.path());
  ASSERT_TRUE(pane.Start("env JACK_DEFAULT_SERVER=" + ShellQuoted(serverName_) + " " + ShellQuoted(GLOWPAD_BINARY) +
                         " --send " + ShellQuoted(many.string()) + " -p jack:midi-monitor"));
  EXPECT_EQ(pane.WaitForExit(), 0);
  EXPECT_EQ(pane.Row(1), "sent 30 of 30");
  EXPECT_EQ(pane.Row(2), "");
  EXPECT_EQ(Received(30).size(), 30u);
}

// A run stopped by a server that stops answering ends its progress line at
// what reached the port, the count of its last line, not at what it handed
// over in the second before it noticed.
TEST_F(SendToJack, ProgressEndsAtWhatReachedThePort) {
  if (system("command -v tmux >/dev/null") != 0) GTEST_SKIP() << "tmux is not installed";
  std::vector<Bytes> messages;
  for (int i = 0; i < 60; ++i) messages.push_back(Padded({"STEP"})[0]);
  const auto many = Write("many.syx", messages);
  TmuxPane pane("glowpad-send-jack-" + std::to_string(getpid()), scratch_.path());
  ASSERT_TRUE(pane.Start("env JACK_DEFAULT_SERVER=" + ShellQuoted(serverName_) + " " + ShellQuoted(GLOWPAD_BINARY) +
                         " --send " + ShellQuoted(many.string()) + " -p jack:midi-monitor"));
  ASSERT_GE(Received(30).size(), 30u);
  StopServer();
  EXPECT_EQ(pane.WaitForExit(), 1);
  const std::size_t received = DumpedEvents(Log("midi-monitor.out")).size();
  const std::string count = std::to_string(received) + " of 60";
  EXPECT_EQ(pane.Row(1), "sent " + count);
  EXPECT_EQ(pane.Row(2), "glowpad: midi-monitor:input is gone (" + count + " delivered to the port)");
}

// The server stops answering (SIGSTOP) or ends (SIGTERM) during a --send
// of 200 messages: the run ends with status 1 and one line whose count is
// what reached the port, not what waited in the program's buffer: what the
// receiver got.
class SendToAServerThatGoes : public SendToJack, public ::testing::WithParamInterface<int> {};

TEST_P(SendToAServerThatGoes, CountsOnlyWhatReachedThePort) {
  constexpr int kCount = 200;
  std::vector<Bytes> messages;
  for (int i = 1; i <= kCount; ++i) {
    messages.push_back(sysex::DisplayMessage(sysex::PaddedToDisplay("M" + std::to_string(i))));
  }
  const auto many = Write("many.syx", messages);
  Child glowpad({GLOWPAD_BINARY, "--send", many.string(), "-p", "jack:midi-monitor"}, Log("glowpad.out"),
                Log("glowpad.err"));
  ASSERT_TRUE(glowpad.Started());
  ASSERT_EQ(Received(10).size() >= 10, true);
  if (GetParam() == SIGSTOP) {
    StopServer();
  } else {
    EndServer();
  }
  const int status = glowpad.Wait();
  EXPECT_TRUE(ExitedWith(status, 1)) << status;
  const std::string errors = Errors();
  std::smatch count;
  ASSERT_TRUE(std::regex_match(errors, count,
                               std::regex("glowpad: midi-monitor:input is gone \\(([0-9]+) of 200 delivered "
                                          "to the port\\)\n")))
      << errors;
  const std::size_t delivered = std::stoul(count[1]);
  const std::vector<Bytes> received = DumpedMessages(Log("midi-monitor.out"));
  std::cout << "received " << received.size() << ", counted " << delivered << "\n";
  EXPECT_EQ(delivered, received.size());
  ASSERT_LE(received.size(), messages.size());
  EXPECT_EQ(received, std::vector<Bytes>(messages.begin(), messages.begin() + received.size()));
}

INSTANTIATE_TEST_SUITE_P(StoppedOrEnded, SendToAServerThatGoes, ::testing::Values(SIGSTOP, SIGTERM),
                         [](const auto& info) { return std::string(info.param == SIGSTOP ? "Stopped" : "Ended"); });

// The gaps at the receiver, in frames, whatever the period: at least the
// interval (40 ms, 1920 frames) between the messages of -m ... -p.
class GapsAtThePort : public CommandLineToJack, public ::testing::WithParamInterface<int> {
 protected:
  GapsAtThePort() { framesPerPeriod_ = GetParam(); }
};

TEST_P(GapsAtThePort, AreNeverLessThanTheInterval) {
  const int status = RunGlowpad({"-m", "A", "-m", "B", "-m", "C", "-m", "D", "-p", "jack:midi-monitor"});
  EXPECT_TRUE(ExitedWith(status, 0)) << status << ": " << Errors();
  const std::vector<DumpedEvent> received = ReceivedEvents(4);
  ASSERT_EQ(received.size(), 4u);
  const std::vector<std::uint64_t> gaps = FrameGaps(received);
  std::cout << "gaps at " << GetParam() << " frames a period: " << Listed(gaps) << "\n";
  for (std::uint64_t gap : gaps) EXPECT_GE(gap, kIntervalFrames) << Listed(gaps);
}

INSTANTIATE_TEST_SUITE_P(Periods, GapsAtThePort, ::testing::Values(256, 1024, 4096));

}  // namespace
}  // namespace glowpad::midi
