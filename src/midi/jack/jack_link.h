// SPDX-License-Identifier: MIT
// What the JACK server's threads use for one output port: the client, its
// port, the ring buffer the program's messages wait in, and a keeper thread.
// It keeps JACK's rules for callbacks: the process callback neither
// allocates nor locks, and the shutdown callback, which JACK runs like a
// signal handler, only stores flags and wakes the keeper through an eventfd;
// the keeper tells the rest. A server that shuts down under an output that
// follows the destination's return is tried again about once a second, and
// the port is connected again once the destination is back on it.
//
// The link lives until its client is closed, which may be after the output
// has gone when the server stops answering.
#pragma once

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "midi/frame_placer.h"
#include "midi/jack/jack_api.h"
#include "midi/midi_output.h"
#include "midi/port_table.h"

namespace glowpad::midi {

// Room for about a hundred display messages; the pacing sends one per 40 ms
// and the process callback takes them out as they become due.
inline constexpr std::size_t kJackRingBytes = 4096;

// Each message sits in the ring buffer behind its length and the frame time
// at which it was sent.
struct JackMessageHeader {
  std::uint32_t length;
  FrameTime sentAt;
};

// Runs `work` on a thread of its own and waits at most `limit` for it. True
// when it has finished; otherwise it goes on alone, with what it holds (a
// call into a server that does not answer returns when the server runs
// again, or never), and the caller goes on without it.
bool RunBounded(std::function<void()> work, std::chrono::steady_clock::duration limit);

// Why jack_client_open failed, from the status it gave.
PortError JackOpenProblem(jack_status_t status);

// Opens the program's client ("glowpad", or `name`), giving up on a server
// that does not answer (jack_client_open waits for it for ever). nullptr and
// the reason when no client could be opened.
jack_client_t* OpenJackClient(const JackApi& api, std::string_view name, PortError* error);

// Closes a client, waiting a bounded time for the server.
void CloseJackClient(const JackApi& api, jack_client_t* client);

class JackLink {
 public:
  using Clock = std::chrono::steady_clock;

  JackLink(const JackApi& api, jack_client_t* client, std::string destination, const OutputSettings& settings);
  ~JackLink();
  JackLink(const JackLink&) = delete;
  JackLink& operator=(const JackLink&) = delete;

  // Registers the port, starts the callbacks and connects to the destination.
  bool Start(PortError* error);

  // Puts one message in the ring buffer; false when it has no room for the
  // whole message, or the destination is gone. Never waits for the server.
  bool Send(std::span<const std::uint8_t> message);

  // A message is out once the process callback has put it into a period's
  // buffer and that period has ended, with the receivers run in it.
  bool WaitUntilSent(Clock::duration limit);

  // Messages the process callback has written into the port's buffer.
  std::uint64_t Delivered() const { return delivered_.load(); }

  // `tell(lost)` runs at each change of the destination's state, and at once
  // when it has gone already; an empty function waits for a running one.
  void SetOwner(std::function<void(bool lost)> tell);

  // The server has stopped running periods.
  bool Unresponsive() const { return unresponsive_.load(); }

  // Stops the keeper, then the callbacks, and closes the client. Blocks
  // while the server does not answer.
  void Close();

  // The callbacks JACK is given, `arg` being the link.
  static int Process(jack_nframes_t frames, void* arg);
  static void Connection(jack_port_id_t a, jack_port_id_t b, int connected, void* arg);
  static void Registration(jack_port_id_t port, int registered, void* arg);
  static void Shutdown(jack_status_t code, const char* reason, void* arg);

 private:
  void Tell(bool lost);
  void Wake();
  void SleepUntilWoken(std::optional<Clock::time_point> until);
  bool AwaitPeriods(Clock::duration limit, bool evenIfGone);
  bool Attach(jack_client_t* client);
  void Keep();
  void WatchPeriods(std::optional<Clock::time_point>& check, std::uint64_t& seen, std::unique_lock<std::mutex>& lock);
  bool Reconnect();
  bool Reopen();

  const JackApi& api_;
  const std::string destination_;
  const OutputSettings settings_;
  jack_ringbuffer_t* ring_ = nullptr;
  std::optional<FramePlacer> placer_;  // the process callback's own while a client runs
  bool active_ = false;                // the client has been activated
  std::thread keeper_;
  int wake_ = -1;  // eventfd the keeper sleeps on

  // What the callbacks touch: atomics that never take a lock.
  std::atomic<jack_client_t*> client_;
  std::atomic<jack_port_t*> port_{nullptr};
  std::atomic<std::uint64_t> periods_{0};    // process callbacks that have ended
  std::atomic<std::uint64_t> delivered_{0};  // messages written into the port's buffer
  std::atomic<bool> gone_{false};            // the destination is gone now
  std::atomic<bool> serverGone_{false};      // the server shut down under the client
  std::atomic<bool> unresponsive_{false};    // the server runs no periods
  static_assert(std::atomic<jack_client_t*>::is_always_lock_free);
  static_assert(std::atomic<jack_port_t*>::is_always_lock_free);
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
  static_assert(std::atomic<bool>::is_always_lock_free);

  std::mutex sendMutex_;  // Send against the keeper's change of client

  std::mutex mutex_;
  bool stopping_ = false;      // guarded by mutex_
  bool watching_ = false;      // guarded by mutex_: a message waits to be taken
  bool appeared_ = false;      // guarded by mutex_: a port has been registered
  bool disconnected_ = false;  // guarded by mutex_: the connection went

  std::mutex ownerMutex_;
  std::function<void(bool)> owner_;  // guarded by ownerMutex_
};

}  // namespace glowpad::midi
