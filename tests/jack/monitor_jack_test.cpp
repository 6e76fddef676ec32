// SPDX-License-Identifier: MIT
// glowpad --monitor on a private JACK server: Glowpad's own -p sends into the
// monitor's input port and the log shows each message; --from jack:NAME
// connects a source, says when it goes, and takes it again when it comes
// back; SIGTERM ends the run with status 0 and a whole capture.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "jack_server.h"
#include "tmux_pane.h"

namespace glowpad::midi {
namespace {

class MonitorOnJack : public JackServerTest {
 protected:
  void TearDown() override {
    StopMonitor();
    if (sequencer_) {
      sequencer_->Stop(SIGTERM);
      sequencer_.reset();
    }
    JackServerTest::TearDown();
  }

  void StartMonitor(std::vector<std::string> arguments, bool probe = true) {
    arguments.insert(arguments.begin(), {GLOWPAD_BINARY, "--monitor"});
    monitor_.emplace(arguments, Log("monitor.out"), Log("monitor.err"));
    ASSERT_TRUE(monitor_->Started());
    if (!probe) {
      // The port and, with --thru, the output's connection, as jack_lsp sees them.
      ASSERT_TRUE(WaitFor([] { return system("jack_lsp -c 2>/dev/null | grep -qx '   midi-monitor:input'") == 0; }))
          << MonitorErrors();
      return;
    }
    ASSERT_TRUE(WaitFor([&] { return HasJackPort("glowpad-monitor:display"); })) << MonitorErrors();
    if (probe) {
      ASSERT_TRUE(AcceptsConnections("glowpad-monitor:display"));
    }
  }
  int StopMonitor() {
    if (!monitor_) return -1;
    const int status = monitor_->Stop(SIGTERM);
    monitor_.reset();
    return status;
  }
  void StartSequencer() {
    // A note every half second on channel 1, from the port "seq:out".
    sequencer_.emplace(std::vector<std::string>{"jack_midiseq", "seq", "24000", "0", "60", "2000"}, Log("seq.out"),
                       Log("seq.err"));
    ASSERT_TRUE(sequencer_->Started());
  }
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::istringstream text(ReadText(Log("monitor.out")));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }
  // The log's lines without their first field (the time).
  std::vector<std::string> Untimed() const {
    std::vector<std::string> lines;
    for (const std::string& line : LogLines()) {
      if (line.starts_with("#")) continue;
      lines.push_back(line.substr(line.find('\t') + 1));
    }
    return lines;
  }
  bool Logged(const std::string& line) const {
    const std::vector<std::string> lines = LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  std::string MonitorErrors() const { return ReadText(Log("monitor.err")); }

  std::optional<Child> monitor_;
  std::optional<Child> sequencer_;
};

TEST_F(MonitorOnJack, GlowpadsOwnPortSendsIntoTheMonitor) {
  StartMonitor({"--capture", Log("got.syx").string()});
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-m", "HELLO", "-m", "HI"}, std::vector<std::string>{"--model", "sc55", "-m", "GS"}}) {
    std::vector<std::string> command{GLOWPAD_BINARY, "-p", "jack:glowpad-monitor"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Child sender(command, Log("sender.out"), Log("sender.err"));
    const int sent = sender.Wait();
    ASSERT_TRUE(WIFEXITED(sent) && WEXITSTATUS(sent) == 0) << ReadText(Log("sender.err"));
  }
  ASSERT_TRUE(WaitFor([&] { return Untimed().size() >= 3; })) << ReadText(Log("monitor.out"));
  const int status = StopMonitor();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << MonitorErrors();
  const std::string where = "jack:glowpad-monitor:display";
  EXPECT_EQ(LogLines().at(0), "# listening on " + where + "; MT-32 rules of the second generation (2.0x, CM-32L)");
  const std::vector<std::string> expected = {
      where + "\tMT-32 display text\tvalid\tHELLO",
      where + "\tMT-32 display text\tvalid\tHI",
      where + "\tSC-55 display text\tvalid\tGS",
  };
  EXPECT_EQ(Untimed(), expected);
  // The times count up from the start, the interval apart at least.
  std::vector<long> times;
  for (const std::string& line : LogLines()) {
    if (!line.starts_with("#")) times.push_back(std::stol(line));
  }
  ASSERT_EQ(times.size(), 3u);
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 38) << i;
  const std::string capture = ReadText(Log("got.syx"));
  {
    std::ofstream expectedFile(Log("expected.syx"), std::ios::binary);
    for (const Bytes& message :
         {Bytes{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x6C, 0xF7},
          Bytes{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x49, 0x4F, 0xF7},
          Bytes{0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 0x47, 0x53, 0x56, 0xF7}}) {
      expectedFile.write(reinterpret_cast<const char*>(message.data()), static_cast<std::streamsize>(message.size()));
    }
  }
  EXPECT_EQ(capture, ReadText(Log("expected.syx")));
  EXPECT_EQ(MonitorErrors(), "");
}

// --list-ports: the ports to send to as before, then the ports to listen
// to, apart under their title; the monitor's own input is one to send to.
TEST_F(MonitorOnJack, ListedPortsMarkThoseThatSend) {
  if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "the machine's sequencer ports would be listed too";
  StartSequencer();
  ASSERT_TRUE(WaitFor([] { return system("jack_lsp 2>/dev/null | grep -qx 'seq:out'") == 0; }));
  StartMonitor({});
  Child lister({GLOWPAD_BINARY, "--list-ports"}, Log("list.out"), Log("list.err"));
  const int listed = lister.Wait();
  ASSERT_TRUE(WIFEXITED(listed) && WEXITSTATUS(listed) == 0) << ReadText(Log("list.err"));
  EXPECT_EQ(ReadText(Log("list.out")),
            "Port                          Client name      Port name\n"
            "jack:midi-monitor:input       midi-monitor     input\n"
            "jack:glowpad-monitor:display  glowpad-monitor  display\n"
            "\n"
            "Ports that send MIDI, for --monitor --from:\n"
            "Port          Client name  Port name\n"
            "jack:seq:out  seq          out\n");
}

TEST_F(MonitorOnJack, ASourceThatGoesIsSaidAndTakenAgainWhenItComesBack) {
  StartSequencer();
  ASSERT_TRUE(WaitFor([] { return system("jack_lsp 2>/dev/null | grep -qx 'seq:out'") == 0; }));
  StartMonitor({"--from", "jack:seq"});
  EXPECT_EQ(LogLines().at(0),
            "# listening on jack:glowpad-monitor:display, connected to jack:seq; MT-32 rules of the second "
            "generation (2.0x, CM-32L)");
  sequencer_->Stop(SIGTERM);
  sequencer_.reset();
  ASSERT_TRUE(WaitFor([&] { return Logged("# jack:seq is gone"); })) << ReadText(Log("monitor.out"));
  StartSequencer();
  ASSERT_TRUE(WaitFor([&] { return Logged("# jack:seq is back"); })) << ReadText(Log("monitor.out"));
  // Connected again: jack_lsp lists the connection.
  EXPECT_EQ(system("jack_lsp -c 2>/dev/null | grep -q '^   glowpad-monitor:display$'"), 0);
  const int status = StopMonitor();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(MonitorOnJack, ASourceNoPortMatchesIsOneLine) {
  Child monitor({GLOWPAD_BINARY, "--monitor", "--from", "jack:nothing-here"}, Log("monitor.out"), Log("monitor.err"));
  const int status = monitor.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(MonitorErrors(),
            "glowpad: --from jack:nothing-here: no port matches \"jack:nothing-here\"; glowpad --list-ports shows "
            "them\n");
}

// --thru: what the monitor hears goes on to the receiver in order, each
// SysEx at least the interval after the end of the one before, although
// the sender sent them with no interval at all.
TEST_F(MonitorOnJack, ThruForwardsEveryEventInOrderWithTheSysexSpaced) {
  StartMonitor({"--log", "--thru", "jack:midi-monitor", "-i", "60"}, false);
  Child sender(
      {GLOWPAD_BINARY, "-i", "0", "-m", "ONE", "-m", "TWO", "-m", "THREE", "-m", "FOUR", "-p", "jack:glowpad-monitor"},
      Log("sender.out"), Log("sender.err"));
  ASSERT_EQ(sender.Wait(), 0) << ReadText(Log("sender.err")) << ReadText(Log("monitor.out")) << MonitorErrors();
  const std::vector<DumpedEvent> events = ReceivedEvents(4);
  ASSERT_EQ(events.size(), 4u) << ReadText(Log("monitor.out")) << MonitorErrors();
  std::vector<std::string> texts;
  for (const DumpedEvent& event : events) texts.emplace_back(event.bytes.begin() + 8, event.bytes.end() - 2);
  EXPECT_EQ(texts, (std::vector<std::string>{"ONE", "TWO", "THREE", "FOUR"}));
  // 60 ms and the cable time of the message before (at most 15 bytes: 4.8 ms), at 48 kHz.
  for (std::size_t i = 1; i < events.size(); ++i) {
    const std::uint64_t cable = (events[i - 1].bytes.size() * 10 * kSampleRate + 31249) / 31250;
    EXPECT_GE(events[i].frame - events[i - 1].frame, kSampleRate * 60 / 1000 + cable) << i;
  }
  EXPECT_NE(LogLines().at(0).find("; forwarding to midi-monitor:input, SysEx 60 ms apart"), std::string::npos)
      << LogLines().at(0);

  // The receiver goes and comes back: the log says so.
  StopReceiver(receiver_, "midi-monitor", SIGINT);
  ASSERT_TRUE(WaitFor([&] { return Logged("# midi-monitor:input is gone: what comes waits while there is room"); }))
      << ReadText(Log("monitor.out"));
  StartReceiver(receiver_, "midi-monitor", "midi-monitor-again");
  ASSERT_TRUE(WaitFor([&] { return Logged("# midi-monitor:input is back: forwarding again"); }))
      << ReadText(Log("monitor.out"));
  const int status = StopMonitor();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << MonitorErrors();
}

// --thru to a receiver that has gone: what comes waits (the log says the
// receiver is gone), and goes, in order and paced, once it is back.
TEST_F(MonitorOnJack, ThruHoldsWhatComesWhileTheReceiverIsGoneAndSendsItInOrderOnceBack) {
  StartMonitor({"--log", "--thru", "jack:midi-monitor"}, false);
  StopReceiver(receiver_, "midi-monitor", SIGINT);
  ASSERT_TRUE(WaitFor([&] { return Logged("# midi-monitor:input is gone: what comes waits while there is room"); }))
      << ReadText(Log("monitor.out"));
  Child sender(
      {GLOWPAD_BINARY, "-i", "0", "-m", "ONE", "-m", "TWO", "-m", "THREE", "-m", "FOUR", "-p", "jack:glowpad-monitor"},
      Log("sender.out"), Log("sender.err"));
  ASSERT_EQ(sender.Wait(), 0) << ReadText(Log("sender.err"));
  ASSERT_TRUE(WaitFor([&] { return Untimed().size() >= 4; })) << ReadText(Log("monitor.out"));
  StartReceiver(receiver_, "midi-monitor", "midi-monitor-again");
  ASSERT_TRUE(WaitFor([&] { return Logged("# midi-monitor:input is back: forwarding again"); }))
      << ReadText(Log("monitor.out"));
  const std::vector<DumpedEvent> events = ReceivedEvents(4, "midi-monitor-again");
  ASSERT_EQ(events.size(), 4u) << ReadText(Log("monitor.out"));
  std::vector<std::string> texts;
  for (const DumpedEvent& event : events) texts.emplace_back(event.bytes.begin() + 8, event.bytes.end() - 2);
  EXPECT_EQ(texts, (std::vector<std::string>{"ONE", "TWO", "THREE", "FOUR"}));
  for (std::size_t i = 1; i < events.size(); ++i) {
    const std::uint64_t cable = (events[i - 1].bytes.size() * 10 * kSampleRate + 31249) / 31250;
    EXPECT_GE(events[i].frame - events[i - 1].frame, kIntervalFrames + cable) << i;
  }
  const int status = StopMonitor();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << MonitorErrors();
}

// --thru to a receiver stopped with SIGSTOP in the middle of a stream (the
// test's server runs its graph in step, so the whole graph waits for it):
// once it runs again the monitor has heard every message, what reaches the
// receiver comes at most once each and in order, and the monitor ends
// cleanly.
TEST_F(MonitorOnJack, ThruToAStalledReceiverKeepsOrderAndTheMonitorHearsEverything) {
  StartMonitor({"--log", "--thru", "jack:midi-monitor"}, false);
  std::vector<std::string> sent;
  std::vector<std::string> command{GLOWPAD_BINARY, "-p", "jack:glowpad-monitor"};
  for (int i = 10; i < 30; ++i) {
    sent.push_back("M" + std::to_string(i));
    command.insert(command.end(), {"-m", sent.back()});
  }
  Child sender(command, Log("sender.out"), Log("sender.err"));
  ASSERT_TRUE(WaitFor([&] { return Untimed().size() >= 5; })) << ReadText(Log("monitor.out"));
  receiver_->Signal(SIGSTOP);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  receiver_->Signal(SIGCONT);
  ASSERT_EQ(sender.Wait(), 0) << ReadText(Log("sender.err"));
  ASSERT_TRUE(WaitFor([&] { return Untimed().size() >= sent.size(); })) << ReadText(Log("monitor.out"));
  std::vector<std::string> heard;
  for (const std::string& line : Untimed()) heard.push_back(line.substr(line.rfind('\t') + 1));
  EXPECT_EQ(heard, sent);
  // The last message reaches the receiver.
  std::vector<DumpedEvent> events;
  ASSERT_TRUE(WaitFor([&] {
    events = DumpedEvents(Log("midi-monitor.out"));
    return !events.empty() &&
           std::string(events.back().bytes.begin() + 8, events.back().bytes.end() - 2) == sent.back();
  })) << ReadText(Log("midi-monitor.out"));
  std::size_t next = 0;
  for (const DumpedEvent& event : events) {
    const std::string text(event.bytes.begin() + 8, event.bytes.end() - 2);
    const auto at = std::find(sent.begin() + static_cast<std::ptrdiff_t>(next), sent.end(), text);
    ASSERT_NE(at, sent.end()) << "out of order or twice: " << text;
    next = static_cast<std::size_t>(at - sent.begin()) + 1;
  }
  const int status = StopMonitor();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << MonitorErrors();
}

// The full screen in a terminal: the title sent with -p shows in the MT-32
// panel, a source that goes is said on the status row, Esc then Y quits.
// Voluntary context switches of each thread of `pid`, by thread id.
std::map<std::string, long> ThreadSwitches(pid_t pid) {
  std::map<std::string, long> switches;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::istringstream status(ReadText(task.path() / "status"));
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("voluntary_ctxt_switches:"))
        switches[task.path().filename()] = std::stol(line.substr(line.find(':') + 1));
  }
  return switches;
}

TEST_F(MonitorOnJack, WhileNothingArrivesOnlyJacksProcessThreadWakes) {
  StartMonitor({"--log"});
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const std::map<std::string, long> before = ThreadSwitches(monitor_->pid());
  std::this_thread::sleep_for(std::chrono::seconds(3));
  std::vector<long> woken;
  for (const auto& [thread, count] : ThreadSwitches(monitor_->pid())) woken.push_back(count - before.at(thread));
  ASSERT_GE(woken.size(), 2u);
  // The most: JACK's process thread, woken every period. Those left wait
  // until something comes; a turn of a second would show as 3.
  std::sort(woken.begin(), woken.end());
  woken.pop_back();
  long others = 0;
  for (const long count : woken) others += count;
  EXPECT_LE(others, 1) << woken.size() << " other threads";
  // A terminating signal still ends the wait at once.
  const auto stopping = std::chrono::steady_clock::now();
  EXPECT_EQ(StopMonitor(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::milliseconds(500));
}

TEST_F(MonitorOnJack, TheScreenShowsWhatArrivesAndWhereItListens) {
  if (system("command -v tmux >/dev/null") != 0) GTEST_SKIP() << "tmux is not installed";
  StartSequencer();
  ASSERT_TRUE(WaitFor([] { return system("jack_lsp 2>/dev/null | grep -qx 'seq:out'") == 0; }));
  TmuxPane pane("glowpad-monitor-jack-" + std::to_string(getpid()), scratch_.path());
  ASSERT_TRUE(pane.Start("env LANG=C.UTF-8 JACK_DEFAULT_SERVER=" + ShellQuoted(serverName_) + " " +
                         ShellQuoted(GLOWPAD_BINARY) + " --monitor --from jack:seq --unit-generation old"));
  ASSERT_TRUE(pane.WaitForRow(25, "listening on jack:glowpad-monitor:display, connected to jack:seq; Esc quits"))
      << pane.Capture();
  ASSERT_TRUE(AcceptsConnections("glowpad-monitor:display"));
  Child sender({GLOWPAD_BINARY, "-m", "Title of the song", "-p", "jack:glowpad-monitor"}, Log("sender.out"),
               Log("sender.err"));
  ASSERT_EQ(sender.Wait(), 0) << ReadText(Log("sender.err"));
  // The sequencer's note on channel 1 starts no voice: the title stays.
  ASSERT_TRUE(pane.WaitForRow(4, "  Title of the song")) << pane.Capture();
  EXPECT_EQ(pane.Row(3), "MT-32, first generation (1.0x)");
  ASSERT_TRUE(WaitFor([&] { return pane.Row(13).ends_with("  MT-32 display text \"Title of the song\": valid"); }))
      << pane.Capture();
  // The notes are counted on channel 1 (a note every half second).
  EXPECT_TRUE(WaitFor([&] { return pane.Row(23).starts_with("ch1 ") && !pane.Row(23).starts_with("ch1 0 "); }))
      << pane.Row(23);

  sequencer_->Stop(SIGTERM);
  sequencer_.reset();
  ASSERT_TRUE(pane.WaitForRow(25, "listening on jack:glowpad-monitor:display; jack:seq is gone; Esc quits"))
      << pane.Capture();
  pane.SendKeys("Escape");
  ASSERT_TRUE(pane.WaitForRow(25, "Do you want to quit?")) << pane.Capture();
  pane.SendKeys("y");
  EXPECT_EQ(pane.WaitForExit(), 0);
}

// The status row tells where --thru forwards, and when that port goes and
// comes back.
TEST_F(MonitorOnJack, TheStatusRowSaysWhenTheThruPortGoesAndComesBack) {
  if (system("command -v tmux >/dev/null") != 0) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane("glowpad-monitor-thru-" + std::to_string(getpid()), scratch_.path());
  ASSERT_TRUE(pane.Start("env LANG=C.UTF-8 JACK_DEFAULT_SERVER=" + ShellQuoted(serverName_) + " " +
                         ShellQuoted(GLOWPAD_BINARY) + " --monitor --thru jack:midi-monitor"));
  const std::string where = "listening on jack:glowpad-monitor:display; thru midi-monitor:input";
  ASSERT_TRUE(pane.WaitForRow(25, where + "; Esc quits")) << pane.Capture();
  StopReceiver(receiver_, "midi-monitor", SIGINT);
  // Too long for 80 columns whole: a name is shortened, the key hint kept.
  ASSERT_TRUE(WaitFor([&] {
    return pane.Row(25) == "listening on jack:glowpa..or:display; thru midi-monitor:input is gone; Esc quits";
  })) << pane.Row(25);
  StartReceiver(receiver_, "midi-monitor", "midi-monitor-again");
  ASSERT_TRUE(pane.WaitForRow(25, where + "; Esc quits")) << pane.Capture();
  pane.SendKeys("Escape");
  ASSERT_TRUE(pane.WaitForRow(25, "Do you want to quit?")) << pane.Capture();
  pane.SendKeys("y");
  EXPECT_EQ(pane.WaitForExit(), 0);
}

}  // namespace
}  // namespace glowpad::midi
