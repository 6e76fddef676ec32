// SPDX-License-Identifier: MIT
// What the JACK tests share: programs they start and stop for good, a private
// JACK server with jack_midi_dump as the receiver, and the messages it printed.
//
// Each test starts its own server under a name of its own; the receiver and
// the program's client have fixed names, so CTest runs these tests one at a
// time (RESOURCE_LOCK jack).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "midi/jack/jack_api.h"
#include "midi/jack/jack_output.h"
#include "scratch_directory.h"
#include "wait_for.h"

extern char** environ;

namespace glowpad::midi {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// A program the test started: stopped with SIGTERM and waited for, never
// left behind.
class Child {
 public:
  // Standard output goes to `output`, standard error to `errors`; standard
  // input comes from `input` (empty: the test's own).
  Child(const std::vector<std::string>& argv, const std::filesystem::path& output, const std::filesystem::path& errors,
        const std::filesystem::path& input = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!input.empty()) posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
  pid_t pid() const { return pid_; }

  // Sends `signal` and goes on (SIGSTOP, SIGCONT).
  void Signal(int signal) const {
    if (pid_ > 0) kill(pid_, signal);
  }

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

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// True once a client of the test's own can connect a port to `input`: the
// port shows before its client is active, and a port of an inactive client
// refuses every connection.
inline bool AcceptsConnections(const std::string& input) {
  std::string error;
  const JackApi* api = LoadJackApi(&error);
  if (!api) return false;
  jack_client_t* probe = api->client_open("glowpad-probe", JackNoStartServer, nullptr);
  if (!probe) return false;
  jack_port_t* port = api->port_register(probe, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  bool connected = false;
  if (port && api->activate(probe) == 0) {
    connected = WaitFor([&] { return api->connect(probe, api->port_name(port), input.c_str()) == 0; });
    api->deactivate(probe);
  }
  api->client_close(probe);  // takes the probe's connection down with it
  return connected;
}

inline bool HasJackPort(const std::string& name) {
  const std::optional<std::vector<std::string>> ports = ListJackInputPorts();
  return ports && std::find(ports->begin(), ports->end(), name) != ports->end();
}

// A message as jack_midi_dump -a printed it: the frame it arrived at,
// counted from the receiver's start, and its bytes.
struct DumpedEvent {
  std::uint64_t frame = 0;
  Bytes bytes;
};

// The events jack_midi_dump -a printed, one per whole line: "  49152: f0 41 ... f7".
inline std::vector<DumpedEvent> DumpedEvents(const std::filesystem::path& dump) {
  std::vector<DumpedEvent> events;
  std::istringstream lines(ReadText(dump));
  for (std::string line; std::getline(lines, line) && !lines.eof();) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    DumpedEvent event;
    event.frame = std::stoull(line.substr(0, colon));
    std::istringstream bytes(line.substr(colon + 1));
    for (std::string hex; bytes >> hex;) event.bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16)));
    events.push_back(std::move(event));
  }
  return events;
}

inline std::vector<Bytes> DumpedMessages(const std::filesystem::path& dump) {
  std::vector<Bytes> messages;
  for (DumpedEvent& event : DumpedEvents(dump)) messages.push_back(std::move(event.bytes));
  return messages;
}

// The frames between consecutive events.
inline std::vector<std::uint64_t> FrameGaps(const std::vector<DumpedEvent>& events) {
  std::vector<std::uint64_t> gaps;
  for (std::size_t i = 1; i < events.size(); ++i) gaps.push_back(events[i].frame - events[i - 1].frame);
  return gaps;
}

inline std::string Listed(const std::vector<std::uint64_t>& values) {
  std::string text;
  for (std::uint64_t value : values) text += (text.empty() ? "" : " ") + std::to_string(value);
  return text;
}

inline constexpr std::uint32_t kSampleRate = 48000;
// 40 ms, the default interval, in frames.
inline constexpr std::uint64_t kIntervalFrames = kSampleRate * 40 / 1000;

// A private JACK server on the dummy driver at 48 kHz, `framesPerPeriod_`
// frames a period, under a name of this test's own (JACK_DEFAULT_SERVER
// points there while the test runs), with jack_midi_dump as the receiver
// "midi-monitor". Everything is stopped in order at the end: the clients,
// each gone from the server, then the server.
class JackServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (system("command -v jackd >/dev/null && command -v jack_midi_dump >/dev/null") != 0)
      GTEST_SKIP() << "jackd or jack_midi_dump is not installed (apt-get install jackd2)";
    // Parameterised tests have names such as "Gaps/2".
    std::string testName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(testName.begin(), testName.end(), '/', '-');
    serverName_ = "glowpad-test-" + std::to_string(getpid()) + "-" + testName;
    setenv("JACK_DEFAULT_SERVER", serverName_.c_str(), 1);
    StartServer();
    if (HasFatalFailure()) return;
    StartReceiver(receiver_, "midi-monitor");
  }

  // Starts the server (again, after EndServer) under this test's name.
  void StartServer() {
    // jackd may write to the socket of a client that has just gone while it
    // shuts down; started with SIGPIPE ignored (exec keeps that), it reports
    // the error instead of dying of it and leaving its shared memory behind.
    // Synchronous mode: the server waits for a late client (this machine
    // may be busy, and the clients do not run in real time) rather than
    // dropping the events of the period it missed. Its timeout, half a
    // second, is what a client opening on a busy machine is given; a client
    // that ended while the server was stopped is dropped after ten of it.
    // setpriv: the server dies with this process, a test that crashed
    // included, instead of staying behind.
    server_.emplace(
        std::vector<std::string>{"setpriv", "--pdeathsig", "KILL", "sh", "-c", "trap '' PIPE; exec \"$0\" \"$@\"",
                                 "jackd", "--no-realtime", "--sync", "-t", "500", "-n", serverName_, "-d", "dummy",
                                 "-r", std::to_string(kSampleRate), "-p", std::to_string(framesPerPeriod_)},
        Log("jackd.out"), Log("jackd.err"));
    ASSERT_TRUE(server_->Started());
    ASSERT_TRUE(WaitFor([&] { return !server_->Running() || ListJackInputPorts(); }));
    ASSERT_TRUE(server_->Running()) << ReadText(Log("jackd.err"));
  }

  // A test's own clients (in this process, or programs it started) must be
  // gone before this runs.
  void TearDown() override {
    if (HasFailure()) ShowLogs();
    if (server_ && serverStopped_) server_->Signal(SIGCONT);
    // Clients first, each gone from the server, then the server: a server
    // that ends before its clients leaves its shared memory behind.
    StopReceiver(second_, secondName_, SIGINT);
    StopReceiver(receiver_, "midi-monitor", SIGINT);
    if (server_ && server_->Running()) {
      const int status = server_->Stop();
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "jackd ended with wait status " << status << ":\n"
                                                                 << ReadText(Log("jackd.err"));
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

  // What the server and the receivers printed, for a failed test.
  void ShowLogs() const {
    for (const char* name : {"jackd.err", "jackd.out", "midi-monitor.err", "midi-monitor.out"})
      std::cerr << "--- " << name << ":\n" << ReadText(Log(name));
  }

  // The receiver prints what it gets to Log(`log` + ".out"), the client's
  // name when `log` is empty.
  void StartReceiver(std::optional<Child>& receiver, const std::string& clientName, const std::string& log = "") {
    const std::string logName = log.empty() ? clientName : log;
    receiver.emplace(std::vector<std::string>{"jack_midi_dump", "-a", clientName}, Log(logName + ".out"),
                     Log(clientName + ".err"));
    ASSERT_TRUE(receiver->Started());
    ASSERT_TRUE(WaitFor([&] { return HasJackPort(clientName + ":input"); })) << ReadText(Log(clientName + ".err"));
    ASSERT_TRUE(AcceptsConnections(clientName + ":input"))
        << clientName << " did not become active: " << ReadText(Log(clientName + ".err"));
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

  // Waits until the receiver has printed `count` messages, and returns them.
  std::vector<Bytes> Received(std::size_t count, const std::string& log = "midi-monitor") {
    std::vector<Bytes> messages;
    for (DumpedEvent& event : ReceivedEvents(count, log)) messages.push_back(std::move(event.bytes));
    return messages;
  }
  std::vector<DumpedEvent> ReceivedEvents(std::size_t count, const std::string& log = "midi-monitor") {
    std::vector<DumpedEvent> events;
    WaitFor([&] {
      events = DumpedEvents(Log(log + ".out"));
      return events.size() >= count;
    });
    return events;
  }

  // SIGSTOP: the server stops answering, with its clients connected; it runs
  // again before the test ends.
  void StopServer() {
    server_->Signal(SIGSTOP);
    serverStopped_ = true;
  }

  // Ends the server under its clients, and waits for it; the receiver is
  // stopped too. SIGTERM is how a user ends it; SIGKILL leaves its entry in
  // the shared-memory registry, which a server started again under the same
  // name takes over (StartServer).
  void EndServer(int signal = SIGTERM) {
    const int status = server_->Stop(signal);
    if (signal == SIGTERM) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "jackd ended with wait status " << status << ":\n"
                                                                 << ReadText(Log("jackd.err"));
    }
    StopReceiver(receiver_, "midi-monitor", SIGKILL);
  }

  int framesPerPeriod_ = 256;
  ScratchDirectory scratch_;
  std::string serverName_;
  std::optional<Child> server_;
  bool serverStopped_ = false;
  std::optional<Child> receiver_;
  std::optional<Child> second_;
  std::string secondName_ = "midi-monitor-2";
};

}  // namespace glowpad::midi
