// SPDX-License-Identifier: MIT
#include "midi/jack/jack_output.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "midi/frame_placer.h"
#include "midi/jack/jack_api.h"
#include "midi/port_backends.h"

namespace glowpad::midi {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kClientName = "glowpad";
// Room for about a hundred display messages; the pacing sends one per 40 ms
// and the process callback takes them out as they become due.
constexpr std::size_t kRingBytes = 4096;
// Each message sits in the ring buffer behind its length and the frame time
// at which it was sent.
struct MessageHeader {
  std::uint32_t length;
  FrameTime sentAt;
};

// How long opening waits for the server to open a client and to run the
// connection, and how long a reconnection may take.
constexpr auto kOpenPatience = 2s;
constexpr int kOpenTries = 3;
constexpr auto kOpenRetryPause = 50ms;
constexpr auto kConnectionPatience = 2s;
// A server that runs no period for this long while a message waits does not
// answer.
constexpr auto kStallPatience = 1s;
// How long closing may take before the program goes on without it.
constexpr auto kClosePatience = 1s;
// How often the waits look again.
constexpr auto kWaitStep = 1ms;
constexpr auto kRetryStep = 10ms;

// Runs `work` on a thread of its own and waits at most `limit` for it. True
// when it has finished; otherwise it goes on alone, with what it holds (a
// call into a server that does not answer returns when the server runs
// again, or never), and the caller goes on without it.
bool RunBounded(std::function<void()> work, Clock::duration limit) {
  struct Done {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
  };
  auto done = std::make_shared<Done>();
  std::thread([done, work = std::move(work)] {
    work();
    std::lock_guard lock(done->mutex);
    done->done = true;
    done->changed.notify_all();
  }).detach();
  std::unique_lock lock(done->mutex);
  return done->changed.wait_for(lock, limit, [&] { return done->done; });
}

// Opens the program's client, giving up on a server that does not answer
// (jack_client_open waits for it for ever). nullptr and the reason when no
// client could be opened.
jack_client_t* OpenClient(const JackApi& api, PortError* error) {
  struct Attempt {
    std::mutex mutex;
    jack_client_t* client = nullptr;
    jack_status_t status{};
    bool abandoned = false;
  };
  auto attempt = std::make_shared<Attempt>();
  const JackApi* library = &api;
  const bool finished = RunBounded(
      [attempt, library] {
        jack_status_t status{};
        jack_client_t* client = nullptr;
        // A server busy dropping a client that has just left may fail the
        // next one once: ask again.
        for (int tries = 1; !client; ++tries) {
          client = library->client_open(kClientName, JackNoStartServer, &status);
          if (client || !(status & JackServerError) || tries == kOpenTries) break;
          std::this_thread::sleep_for(kOpenRetryPause);
        }
        std::lock_guard lock(attempt->mutex);
        if (attempt->abandoned) {
          if (client) library->client_close(client);
          return;
        }
        attempt->client = client;
        attempt->status = status;
      },
      kOpenPatience);
  std::lock_guard lock(attempt->mutex);
  if (attempt->client) return attempt->client;
  if (!finished) {
    attempt->abandoned = true;
    *error = {PortProblem::kRefused, "the JACK server does not answer"};
  } else {
    *error = JackOpenProblem(attempt->status);
  }
  return nullptr;
}

void CloseClient(const JackApi& api, jack_client_t* client) {
  const JackApi* library = &api;
  RunBounded([library, client] { library->client_close(client); }, kClosePatience);
}

std::vector<std::string> InputPorts(const JackApi& api, jack_client_t* client) {
  std::vector<std::string> ports;
  const char** names = api.get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
  if (!names) return ports;
  for (const char** name = names; *name; ++name) ports.emplace_back(*name);
  api.free(names);
  return ports;
}

// What the server's threads use: the client, its port, the ring buffer and
// the keeper thread. It lives until the client is closed, which may be after
// the output has gone when the server stops answering.
class JackLink {
 public:
  JackLink(const JackApi& api, jack_client_t* client, std::string destination, const OutputSettings& settings)
      : api_(api), client_(client), destination_(std::move(destination)), settings_(settings) {}
  ~JackLink() {
    if (ring_) api_.ringbuffer_free(ring_);
  }
  JackLink(const JackLink&) = delete;
  JackLink& operator=(const JackLink&) = delete;

  // Registers the port, starts the callbacks and connects to the destination.
  bool Start(PortError* error) {
    port_ = api_.port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    ring_ = api_.ringbuffer_create(kRingBytes);
    if (!port_ || !ring_) {
      *error = {PortProblem::kRefused, "cannot make a JACK MIDI output port"};
      return false;
    }
    placer_.emplace(settings_.spacing, api_.get_sample_rate(client_));
    api_.set_process_callback(client_, &JackLink::Process, this);
    api_.set_port_connect_callback(client_, &JackLink::Connection, this);
    api_.set_port_registration_callback(client_, &JackLink::Registration, this);
    api_.on_info_shutdown(client_, &JackLink::Shutdown, this);
    if (api_.activate(client_) != 0) {
      *error = {PortProblem::kRefused, "cannot activate the JACK client"};
      return false;
    }
    active_ = true;
    keeper_ = std::thread([this] { Keep(); });
    if (const int status = api_.connect(client_, api_.port_name(port_), destination_.c_str()); status != 0) {
      *error = {PortProblem::kRefused, "the JACK server refuses to connect to \"" + destination_ + "\"" +
                                           (status == EEXIST ? ": connected already" : "")};
      return false;
    }
    // The server takes a new connection into the graph at the start of a
    // period: a message sent before then would leave in a period without
    // it and reach nobody.
    if (!AwaitPeriods(kConnectionPatience, true)) {
      *error = {PortProblem::kRefused, "the JACK server does not run the connection to \"" + destination_ + "\""};
      return false;
    }
    return true;
  }

  bool Send(std::span<const std::uint8_t> message) {
    if (gone_.load()) return false;
    const MessageHeader header{static_cast<std::uint32_t>(message.size()), api_.frame_time(client_)};
    if (api_.ringbuffer_write_space(ring_) < sizeof header + message.size()) return false;
    api_.ringbuffer_write(ring_, reinterpret_cast<const char*>(&header), sizeof header);
    api_.ringbuffer_write(ring_, reinterpret_cast<const char*>(message.data()), message.size());
    std::lock_guard lock(mutex_);
    if (!watching_) {
      watching_ = true;
      changed_.notify_all();
    }
    return true;
  }

  // A message is out once the process callback has put it into a period's
  // buffer and that period has ended, with the receivers run in it.
  bool WaitUntilSent(Clock::duration limit) {
    const auto until = Clock::now() + limit;
    while (api_.ringbuffer_read_space(ring_) > 0) {
      if (gone_.load() || Clock::now() > until) return false;
      std::this_thread::sleep_for(kWaitStep);
    }
    return AwaitPeriods(until - Clock::now(), false);
  }

  // `tell(lost)` runs at each change of the destination's state, and at once
  // when it has gone already; an empty function waits for a running one.
  void SetOwner(std::function<void(bool lost)> tell) {
    std::lock_guard lock(ownerMutex_);
    owner_ = std::move(tell);
    if (owner_ && gone_.load()) owner_(true);
  }

  // The server has stopped running periods.
  bool Unresponsive() const { return unresponsive_.load(); }

  // Stops the keeper, then the callbacks, and closes the client. Blocks
  // while the server does not answer.
  void Close() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      changed_.notify_all();
    }
    if (keeper_.joinable()) keeper_.join();
    if (active_) api_.deactivate(client_);
    api_.client_close(client_);
  }

 private:
  void Tell(bool lost) {
    gone_.store(lost);
    std::lock_guard lock(ownerMutex_);
    if (owner_) owner_(lost);
  }

  // Waits until a whole period has run after the one in progress now.
  // False when the server stops running periods (it went, or stalls), or
  // when the destination goes, unless `evenIfGone`.
  bool AwaitPeriods(Clock::duration limit, bool evenIfGone) {
    const auto until = Clock::now() + limit;
    const std::uint64_t target = periods_.load() + 2;
    while (periods_.load() < target) {
      if (final_.load() || (!evenIfGone && gone_.load()) || Clock::now() > until) return false;
      std::this_thread::sleep_for(kWaitStep);
    }
    return true;
  }

  // The keeper thread: connects again to a destination that has come back,
  // and tells when the server stops taking messages (and, to an output that
  // follows the destination's return, when it runs again). It sleeps while
  // there is nothing to do.
  void Keep() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (std::exchange(appeared_, false) && disconnected_ && !final_.load()) {
        lock.unlock();
        const bool back = Reconnect();
        lock.lock();
        if (back && disconnected_ && !final_.load()) {
          disconnected_ = false;
          lock.unlock();
          Tell(false);
          lock.lock();
        }
        continue;
      }
      if (!watching_ && !unresponsive_.load()) {
        changed_.wait(lock, [&] { return stopping_ || appeared_ || watching_; });
        continue;
      }
      const std::uint64_t seen = periods_.load();
      if (changed_.wait_for(lock, kStallPatience, [&] { return stopping_ || appeared_; })) continue;
      const bool stalled = periods_.load() == seen;
      if (unresponsive_.load()) {
        // Waiting for a stalled server to run again.
        if (stalled) continue;
        unresponsive_.store(false);
        if (settings_.followReturn && !disconnected_ && !final_.load()) {
          lock.unlock();
          Tell(false);
          lock.lock();
        }
      } else if (stalled) {
        // A message has waited through a second without a period.
        unresponsive_.store(true);
        watching_ = false;
        lock.unlock();
        Tell(true);
        lock.lock();
      } else if (api_.ringbuffer_read_space(ring_) == 0) {
        watching_ = false;
      }
    }
  }

  // Connects to the destination again, once its port is there and its
  // client takes connections (a port shows before its client is active).
  bool Reconnect() {
    if (!api_.port_by_name(client_, destination_.c_str())) return false;  // another port appeared
    const auto until = Clock::now() + kConnectionPatience;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
      }
      const int status = api_.connect(client_, api_.port_name(port_), destination_.c_str());
      if (status == 0 || status == EEXIST) return AwaitPeriods(kConnectionPatience, true);
      if (Clock::now() > until) return false;
      std::this_thread::sleep_for(kRetryStep);
    }
  }

  // Real-time thread: moves every message that is due in this period into
  // the port buffer, each at its own frame; the rest wait in the ring.
  static int Process(jack_nframes_t frames, void* arg) {
    auto& self = *static_cast<JackLink*>(arg);
    const JackApi& api = self.api_;
    void* buffer = api.port_get_buffer(self.port_, frames);
    api.midi_clear_buffer(buffer);
    const FrameTime cycleStart = api.last_frame_time(self.client_);
    FramePlacer& placer = *self.placer_;
    placer.NewCycle(cycleStart);
    MessageHeader header{};
    while (api.ringbuffer_peek(self.ring_, reinterpret_cast<char*>(&header), sizeof header) == sizeof header) {
      // The writer puts the header first: the message may still be coming.
      if (api.ringbuffer_read_space(self.ring_) < sizeof header + header.length) break;
      const std::optional<std::uint32_t> offset = placer.OffsetFor(header.sentAt, cycleStart, frames);
      if (!offset) break;
      jack_midi_data_t* slot = api.midi_event_reserve(buffer, *offset, header.length);
      if (!slot) break;
      placer.Placed(cycleStart + *offset, header.length);
      api.ringbuffer_read_advance(self.ring_, sizeof header);
      api.ringbuffer_read(self.ring_, reinterpret_cast<char*>(slot), header.length);
    }
    self.periods_.fetch_add(1);
    return 0;
  }

  // Notification thread. The port has one connection, to the destination:
  // when it goes, the destination has (its client ended, or someone took
  // the connection down).
  static void Connection(jack_port_id_t a, jack_port_id_t b, int connected, void* arg) {
    auto& self = *static_cast<JackLink*>(arg);
    if (connected) return;
    if (self.api_.port_by_id(self.client_, a) != self.port_ && self.api_.port_by_id(self.client_, b) != self.port_)
      return;
    {
      std::lock_guard lock(self.mutex_);
      self.disconnected_ = true;
    }
    self.Tell(true);
  }

  // Notification thread: a port appeared, perhaps the destination come
  // back. Connecting is the keeper's: no server call may be made from here.
  static void Registration(jack_port_id_t, int registered, void* arg) {
    auto& self = *static_cast<JackLink*>(arg);
    if (!registered || !self.settings_.followReturn) return;
    std::lock_guard lock(self.mutex_);
    self.appeared_ = true;
    self.changed_.notify_all();
  }

  static void Shutdown(jack_status_t, const char*, void* arg) {
    auto& self = *static_cast<JackLink*>(arg);
    self.final_.store(true);
    self.Tell(true);
  }

  const JackApi& api_;
  jack_client_t* const client_;
  const std::string destination_;
  const OutputSettings settings_;
  jack_port_t* port_ = nullptr;
  jack_ringbuffer_t* ring_ = nullptr;
  std::optional<FramePlacer> placer_;  // the process callback's own
  bool active_ = false;
  std::thread keeper_;
  std::atomic<std::uint64_t> periods_{0};  // process callbacks that have ended
  std::atomic<bool> gone_{false};          // the destination is gone now
  std::atomic<bool> final_{false};         // the server shut down: for good
  std::atomic<bool> unresponsive_{false};  // the server runs no periods

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;      // guarded by mutex_
  bool watching_ = false;      // guarded by mutex_: a message waits to be taken
  bool appeared_ = false;      // guarded by mutex_: a port has been registered
  bool disconnected_ = false;  // guarded by mutex_: the connection went

  std::mutex ownerMutex_;
  std::function<void(bool)> owner_;  // guarded by ownerMutex_
};

class JackOutput final : public MidiOutput {
 public:
  JackOutput(std::shared_ptr<JackLink> link, std::string destination)
      : MidiOutput(std::move(destination)), link_(std::move(link)) {
    link_->SetOwner([this](bool lost) { lost ? MarkLost() : MarkBack(); });
  }

  ~JackOutput() override {
    link_->SetOwner({});
    const Clock::duration patience = link_->Unresponsive() ? Clock::duration::zero() : Clock::duration(kClosePatience);
    RunBounded([link = std::move(link_)] { link->Close(); }, patience);
  }

  bool Send(std::span<const std::uint8_t> message) override { return !Lost() && link_->Send(message); }

  bool WaitUntilSent(std::chrono::milliseconds limit) override { return link_->WaitUntilSent(limit); }

 private:
  std::shared_ptr<JackLink> link_;
};

}  // namespace

PortError JackOpenProblem(jack_status_t status) {
  if (status & JackVersionError) {
    return {PortProblem::kRefused, "the JACK server speaks another protocol version than libjack"};
  }
  if (status & JackShmFailure) return {PortProblem::kRefused, "cannot use the JACK server's shared memory"};
  if (status & JackServerError) return {PortProblem::kRefused, "the JACK server fails to answer"};
  if (status & JackInitFailure) return {PortProblem::kRefused, "cannot start a JACK client"};
  if (status & JackServerFailed) return {PortProblem::kNoSystem, "no JACK server running"};
  return {PortProblem::kRefused, "the JACK server refuses a client (status " + std::to_string(status) + ")"};
}

std::optional<std::vector<std::string>> ListJackInputPorts(PortError* why) {
  PortError unused;
  PortError* error = why ? why : &unused;
  const JackApi* api = LoadJackApi(&error->text);
  if (!api) {
    error->problem = PortProblem::kNoSystem;
    return std::nullopt;
  }
  jack_client_t* client = OpenClient(*api, error);
  if (!client) return std::nullopt;
  std::vector<std::string> ports = InputPorts(*api, client);
  CloseClient(*api, client);
  return ports;
}

std::unique_ptr<MidiOutput> OpenJackOutput(std::string_view argument, const OutputSettings& settings,
                                           PortError* error) {
  const JackApi* api = LoadJackApi(&error->text);
  if (!api) {
    error->problem = PortProblem::kNoSystem;
    return nullptr;
  }
  jack_client_t* client = OpenClient(*api, error);
  if (!client) return nullptr;
  const std::vector<std::string> ports = InputPorts(*api, client);
  std::optional<std::string> destination = MatchJackPort(argument, ports, &error->text, &error->problem);
  if (!destination) {
    CloseClient(*api, client);
    return nullptr;
  }
  auto link = std::make_shared<JackLink>(*api, client, *destination, settings);
  if (!link->Start(error)) {
    RunBounded([link] { link->Close(); }, kClosePatience);
    return nullptr;
  }
  return std::make_unique<JackOutput>(std::move(link), std::move(*destination));
}

const JackBackend kJackBackend{&ListJackInputPorts, &OpenJackOutput};

}  // namespace glowpad::midi
