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

// The messages jack_midi_dump printed, one per whole line: "   0: f0 41 ... f7".
inline std::vector<Bytes> DumpedMessages(const std::filesystem::path& dump) {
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

// A private JACK server on the dummy driver, under a name of this test's own
// (JACK_DEFAULT_SERVER points there while the test runs), with jack_midi_dump
// as the receiver "midi-monitor". Everything is stopped in order at the end:
// the clients, each gone from the server, then the server.
class JackServerTest : public ::testing::Test {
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
    // Synchronous mode: the server waits for a late client (this machine
    // may be busy, and the clients do not run in real time) rather than
    // dropping the events of the period it missed.
    server_.emplace(std::vector<std::string>{"sh", "-c", "trap '' PIPE; exec \"$0\" \"$@\"",
                                             "jackd", "--no-realtime", "--sync", "-t", "200",
                                             "-n", serverName_, "-d", "dummy", "-r", "48000",
                                             "-p", "256"},
                    Log("jackd.out"), Log("jackd.err"));
    ASSERT_TRUE(server_->Started());
    ASSERT_TRUE(WaitFor([&] { return !server_->Running() || ListJackInputPorts(); }));
    ASSERT_TRUE(server_->Running()) << ReadText(Log("jackd.err"));
    StartReceiver(receiver_, "midi-monitor");
  }

  // A test's own clients (in this process, or programs it started) must be
  // gone before this runs.
  void TearDown() override {
    if (HasFailure()) ShowLogs();
    // Clients first, each gone from the server, then the server: a server
    // that ends before its clients leaves its shared memory behind.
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

  // What the server and the receivers printed, for a failed test.
  void ShowLogs() const {
    for (const char* name : {"jackd.err", "jackd.out", "midi-monitor.err", "midi-monitor.out"})
      std::cerr << "--- " << name << ":\n" << ReadText(Log(name));
  }

  void StartReceiver(std::optional<Child>& receiver, const std::string& clientName) {
    receiver.emplace(std::vector<std::string>{"jack_midi_dump", clientName},
                     Log(clientName + ".out"), Log(clientName + ".err"));
    ASSERT_TRUE(receiver->Started());
    ASSERT_TRUE(WaitFor([&] { return HasJackPort(clientName + ":input"); }))
        << ReadText(Log(clientName + ".err"));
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
};

}  // namespace glowpad::midi
