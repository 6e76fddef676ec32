// SPDX-License-Identifier: MIT
// The JACK output for real: a private JACK server on the dummy driver, with
// jack_midi_dump as the receiver. Display messages go through the pacer and
// the output, and are read back from the receiver one by one; then the
// receiver or the server goes away under the output.
//
// Each test starts its own server under a name of its own; the receiver and
// this client have fixed names, so CTest runs these tests one at a time.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "midi/display_message_check.h"
#include "midi/display_pacer.h"
#include "midi/jack/jack_output.h"
#include "midi/midi_ports.h"
#include "scratch_directory.h"

extern char** environ;

namespace glowpad::midi {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(10);

// A program the test started: stopped with SIGTERM and waited for, never
// left behind.
class Child {
 public:
  // Standard output goes to `output`, standard error to `errors`.
  Child(const std::vector<std::string>& argv, const std::filesystem::path& output,
        const std::filesystem::path& errors) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() { Stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return pid_ > 0; }

  // False once it has ended on its own.
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    pid_ = -1;
    return false;
  }

  // Sends `signal` and waits for the end, with SIGKILL after kPatience (a
  // receiver whose server has gone may not act on its signal). Returns the
  // wait status, -1 when it was not running.
  int Stop(int signal = SIGTERM) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    int status = 0;
    if (!Reap(status)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    return status;
  }

  // Waits for it to end on its own, for up to kPatience; its wait status,
  // or -1 when it was not running or did not end (it is then stopped).
  int Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    if (!Reap(status)) {
      Stop(SIGKILL);
      return -1;
    }
    pid_ = -1;
    return status;
  }

 private:
  // False when it was still running after kPatience.
  bool Reap(int& status) const {
    const auto until = Clock::now() + kPatience;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  pid_t pid_ = -1;
};

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

template <typename Condition>
bool WaitFor(Condition condition) {
  const auto until = Clock::now() + kPatience;
  while (!condition()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool HasJackPort(const std::string& name) {
  const std::optional<std::vector<std::string>> ports = ListJackInputPorts();
  return ports && std::find(ports->begin(), ports->end(), name) != ports->end();
}

// The messages jack_midi_dump printed, one per whole line: "   0: f0 41 ... f7".
std::vector<Bytes> DumpedMessages(const std::filesystem::path& dump) {
  std::vector<Bytes> messages;
  std::istringstream lines(ReadText(dump));
  for (std::string line; std::getline(lines, line) && !lines.eof();) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream bytes(line.substr(colon + 1));
    Bytes message;
    for (std::string hex; bytes >> hex;)
      message.push_back(static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16)));
    messages.push_back(std::move(message));
  }
  return messages;
}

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

class MidiJackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (system("command -v jackd >/dev/null && command -v jack_midi_dump >/dev/null") != 0)
      GTEST_SKIP() << "jackd or jack_midi_dump is not installed (apt-get install jackd2)";
    serverName_ = "glowpad-test-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
    setenv("JACK_DEFAULT_SERVER", serverName_.c_str(), 1);
    // jackd may write to the socket of a client that has just gone while it
    // shuts down; started with SIGPIPE ignored (exec keeps that), it reports
    // the error instead of dying of it and leaving its shared memory behind.
    server_.emplace(std::vector<std::string>{"sh", "-c", "trap '' PIPE; exec \"$0\" \"$@\"",
                                             "jackd", "--no-realtime", "-n", serverName_, "-d",
                                             "dummy", "-r", "48000", "-p", "256"},
                    Log("jackd.out"), Log("jackd.err"));
    ASSERT_TRUE(server_->Started());
    ASSERT_TRUE(WaitFor([&] { return !server_->Running() || ListJackInputPorts(); }));
    ASSERT_TRUE(server_->Running()) << ReadText(Log("jackd.err"));
    StartReceiver(receiver_, "midi-monitor");
  }

  void TearDown() override {
    // Clients first, each gone from the server, then the server: a server
    // that ends before its clients leaves its shared memory behind.
    output_.reset();
    StopReceiver(second_, "midi-monitor-2", SIGINT);
    StopReceiver(receiver_, "midi-monitor", SIGINT);
    if (server_ && server_->Running()) {
      const int status = server_->Stop();
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "jackd ended with wait status " << status << ":\n" << ReadText(Log("jackd.err"));
    }
    server_.reset();
    unsetenv("JACK_DEFAULT_SERVER");
    RemoveClientSemaphores();
  }

  // A server stopped under its clients leaves their semaphores in /dev/shm
  // (jack_sem.UID_SERVER_CLIENT); the server's name is this test's own.
  void RemoveClientSemaphores() const {
    const std::string mark = "_" + serverName_ + "_";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("jack_sem.") && name.find(mark) != std::string::npos)
        std::filesystem::remove(entry.path(), ignored);
    }
  }

  std::filesystem::path Log(const std::string& name) const { return scratch_.path() / name; }

  void StartReceiver(std::optional<Child>& receiver, const std::string& clientName) {
    receiver.emplace(std::vector<std::string>{"jack_midi_dump", clientName},
                     Log(clientName + ".out"), Log(clientName + ".err"));
    ASSERT_TRUE(receiver->Started());
    ASSERT_TRUE(WaitFor([&] { return HasJackPort(clientName + ":input"); }))
        << ReadText(Log(clientName + ".err"));
  }

  // jack_midi_dump closes its client on SIGINT; SIGTERM kills it outright.
  // Either way the server may take a while to drop the client: waits for
  // its port to go.
  void StopReceiver(std::optional<Child>& receiver, const std::string& clientName, int signal) {
    if (!receiver) return;
    receiver->Stop(signal);
    receiver.reset();
    if (server_ && server_->Running()) {
      EXPECT_TRUE(WaitFor([&] { return !HasJackPort(clientName + ":input"); }))
          << clientName << " stayed on the server";
    }
  }

  void Open(const std::string& port) {
    std::string error;
    output_ = OpenMidiOutput(port, &error);
    ASSERT_NE(output_, nullptr) << error;
  }

  // Waits until the receiver has printed `count` messages, and returns them.
  std::vector<Bytes> Received(std::size_t count) {
    std::vector<Bytes> messages;
    WaitFor([&] {
      messages = DumpedMessages(Log("midi-monitor.out"));
      return messages.size() >= count;
    });
    return messages;
  }

  ScratchDirectory scratch_;
  std::string serverName_;
  std::optional<Child> server_;
  std::optional<Child> receiver_;
  std::optional<Child> second_;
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

}  // namespace
}  // namespace glowpad::midi
