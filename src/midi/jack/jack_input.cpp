// SPDX-License-Identifier: MIT
#include "midi/jack/jack_input.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include "midi/jack/jack_api.h"
#include "midi/jack/jack_link.h"
#include "midi/jack/jack_output.h"
#include "midi/thru_pacer.h"
#include "midi/wake_descriptor.h"

namespace glowpad::midi {

namespace {

// The bound of what waits to be taken: 1 MiB of events.
constexpr std::size_t kRingBytes = 1024 * 1024;

struct EventHeader {
  std::uint32_t length;
  jack_nframes_t frame;  // the frame it arrived at
};

std::vector<std::string> PortsOf(const JackApi& api, jack_client_t* client, unsigned long flags) {
  std::vector<std::string> ports;
  const char** names = api.get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
  if (!names) return ports;
  for (const char** name = names; *name; ++name) ports.emplace_back(*name);
  api.free(names);
  return ports;
}

class JackInput final : public MidiInput {
 public:
  JackInput(const JackApi& api, jack_client_t* client, jack_port_t* port, jack_ringbuffer_t* ring)
      : MidiInput(std::string(kJackPrefix) + api.port_name(port)),
        api_(api),
        client_(client),
        port_(port),
        ring_(ring) {}

  // Forwards to `port` as well, which must be registered before Start.
  void ForwardTo(jack_port_t* port, std::chrono::microseconds interval) {
    thruPort_ = port;
    pacer_.emplace(interval, api_.get_sample_rate(client_));
  }

  ~JackInput() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      changed_.notify_all();
    }
    if (keeper_.joinable()) keeper_.join();
    if (active_) api_.deactivate(client_);
    api_.client_close(client_);
    api_.ringbuffer_free(ring_);
  }

  bool Start(std::string source, std::string thru, PortError* error) {
    api_.set_process_callback(client_, &JackInput::Process, this);
    api_.set_port_connect_callback(client_, &JackInput::Connection, this);
    api_.set_port_registration_callback(client_, &JackInput::Registration, this);
    api_.on_info_shutdown(client_, &JackInput::Shutdown, this);
    rate_ = api_.get_sample_rate(client_);
    startFrame_ = api_.frame_time(client_);
    if (api_.activate(client_) != 0) {
      *error = {PortProblem::kRefused, "cannot activate the JACK client"};
      return false;
    }
    active_ = true;
    if (!thru.empty()) {
      std::string why;
      PortProblem problem = PortProblem::kNoMatch;
      const std::vector<std::string> ports = PortsOf(api_, client_, JackPortIsInput);
      const std::optional<std::string> found = MatchJackPort(thru, ports, &why, &problem);
      if (!found) {
        *error = {problem, "--thru " + thru + ": " + why};
        return false;
      }
      thruName_ = *found;
      if (api_.connect(client_, api_.port_name(thruPort_), thruName_.c_str()) != 0 || !AwaitPeriods()) {
        *error = {PortProblem::kRefused, "the JACK server refuses to connect to \"" + thruName_ + "\""};
        return false;
      }
    }
    if (!source.empty()) {
      std::string why;
      PortProblem problem = PortProblem::kNoMatch;
      const std::vector<std::string> ports = PortsOf(api_, client_, JackPortIsOutput);
      const std::optional<std::string> found = MatchJackPort(source, ports, &why, &problem);
      if (!found) {
        *error = {problem, why};
        return false;
      }
      source_ = *found;
      if (api_.connect(client_, source_.c_str(), api_.port_name(port_)) != 0) {
        *error = {PortProblem::kRefused, "the JACK server refuses to connect \"" + source_ + "\""};
        return false;
      }
    }
    if (!source_.empty() || thruPort_) keeper_ = std::thread([this] { Keep(); });
    return true;
  }

  ThruState Thru() const override {
    if (!thruPort_) return {};
    return {.forwarding = true,
            .name = thruName_,
            .lost = thruGone_.load(),
            .heldBytes = held_.load(),
            .refusedBytes = refused_.load()};
  }

  void Take(std::vector<InputPiece>& out) override {
    arrived_.Clear();  // before the ring: what comes after wakes again
    EventHeader header{};
    while (api_.ringbuffer_peek(ring_, reinterpret_cast<char*>(&header), sizeof header) == sizeof header) {
      if (api_.ringbuffer_read_space(ring_) < sizeof header + header.length) break;
      api_.ringbuffer_read_advance(ring_, sizeof header);
      InputPiece piece;
      const std::uint64_t frames = static_cast<jack_nframes_t>(header.frame - startFrame_);
      piece.at = std::chrono::milliseconds(frames * 1000 / rate_);
      piece.bytes.resize(header.length);
      api_.ringbuffer_read(ring_, reinterpret_cast<char*>(piece.bytes.data()), header.length);
      out.push_back(std::move(piece));
    }
  }

  bool Wait(std::chrono::milliseconds limit) override {
    const int fd = arrived_.fd();
    if (!PollReadable({&fd, 1}, limit)) return false;
    arrived_.Clear();  // as a semaphore's wait takes its count
    return true;
  }
  std::vector<int> ReadyDescriptors() const override { return {arrived_.fd()}; }
  bool Interruptible() const override { return true; }
  void Interrupt() override { arrived_.Wake(); }

  std::uint64_t Dropped() const override { return dropped_.load(); }
  bool SourceGone() const override { return gone_.load(); }

 private:
  // Real-time thread: copies the period's events into the ring, each behind
  // its length and frame; no allocation, no lock.
  static int Process(jack_nframes_t frames, void* arg) {
    auto& self = *static_cast<JackInput*>(arg);
    const JackApi& api = self.api_;
    void* buffer = api.port_get_buffer(self.port_, frames);
    const jack_nframes_t cycleStart = api.last_frame_time(self.client_);
    const std::uint32_t count = api.midi_get_event_count(buffer);
    bool wrote = false;
    for (std::uint32_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (api.midi_event_get(&event, buffer, i) != 0) continue;
      if (self.pacer_) self.pacer_->Offer({event.buffer, event.size}, cycleStart + event.time);
      const EventHeader header{static_cast<std::uint32_t>(event.size), cycleStart + event.time};
      if (api.ringbuffer_write_space(self.ring_) < sizeof header + event.size) {
        self.dropped_.fetch_add(event.size);
        wrote = true;  // the count changed: the waiter says so
        continue;
      }
      api.ringbuffer_write(self.ring_, reinterpret_cast<const char*>(&header), sizeof header);
      api.ringbuffer_write(self.ring_, reinterpret_cast<const char*>(event.buffer), event.size);
      wrote = true;
    }
    if (self.pacer_ && self.Forward(frames, cycleStart)) wrote = true;
    self.periods_.fetch_add(1);
    if (wrote) self.arrived_.Wake();
    return 0;
  }

  // Real-time thread: the cycle's part of --thru. While the destination is
  // gone, what comes waits. True when the status should be looked at again:
  // what is held changed, and a tenth of a second has passed or none is left.
  bool Forward(jack_nframes_t frames, jack_nframes_t cycleStart) {
    thruBuffer_ = api_.port_get_buffer(thruPort_, frames);
    api_.midi_clear_buffer(thruBuffer_);
    if (!thruGone_.load()) pacer_->Drain(cycleStart, frames, &JackInput::Reserve, this);
    const std::uint64_t held = pacer_->heldBytes(), refused = pacer_->refusedBytes();
    const bool changed = held != held_.load() || refused != refused_.load();
    held_.store(held);
    refused_.store(refused);
    if (!changed) return false;
    if (held != 0 && static_cast<jack_nframes_t>(cycleStart - lastTold_) < rate_ / 10 && refused == toldRefused_)
      return false;
    lastTold_ = cycleStart;
    toldRefused_ = refused;
    return true;
  }

  static std::uint8_t* Reserve(void* arg, std::uint32_t offset, std::size_t size) {
    auto& self = *static_cast<JackInput*>(arg);
    return self.api_.midi_event_reserve(self.thruBuffer_, offset, size);
  }

  // Notification thread: the source's connection went (its client ended).
  static void Connection(jack_port_id_t a, jack_port_id_t b, int connected, void* arg) {
    auto& self = *static_cast<JackInput*>(arg);
    if (connected) return;
    jack_port_t* const first = self.api_.port_by_id(self.client_, a);
    jack_port_t* const second = self.api_.port_by_id(self.client_, b);
    if (self.thruPort_ && (first == self.thruPort_ || second == self.thruPort_)) {
      self.thruGone_.store(true);
    } else if (!self.source_.empty() && (first == self.port_ || second == self.port_)) {
      self.gone_.store(true);
    } else {
      return;
    }
    self.arrived_.Wake();
  }

  // Notification thread: a port appeared, perhaps the source come back;
  // connecting is the keeper's (no server call may be made from here).
  static void Registration(jack_port_id_t, int registered, void* arg) {
    auto& self = *static_cast<JackInput*>(arg);
    if (!registered) return;
    std::lock_guard lock(self.mutex_);
    self.appeared_ = true;
    self.changed_.notify_all();
  }

  static void Shutdown(jack_status_t, const char*, void* arg) {
    auto& self = *static_cast<JackInput*>(arg);
    self.gone_.store(true);
    if (self.thruPort_) self.thruGone_.store(true);
    self.arrived_.Wake();
  }

  // Connects the source again once it is back under its name.
  void Keep() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      changed_.wait(lock, [&] { return stopping_ || appeared_; });
      if (stopping_) break;
      appeared_ = false;
      lock.unlock();
      if (!source_.empty() && gone_.load() && Reconnect(source_, source_, api_.port_name(port_))) {
        gone_.store(false);
        arrived_.Wake();
      }
      // What waits goes once the connection is in the graph, not in a period before it.
      if (thruPort_ && thruGone_.load() && Reconnect(thruName_, api_.port_name(thruPort_), thruName_) &&
          AwaitPeriods()) {
        thruGone_.store(false);
        arrived_.Wake();
      }
      lock.lock();
    }
  }

  // Waits until a whole period has run after the one in progress now (the
  // server takes a new connection into the graph at a period's start);
  // false when none runs for a while.
  bool AwaitPeriods() {
    const std::uint64_t target = periods_.load() + 2;
    for (int tries = 0; tries < 2000; ++tries) {
      if (periods_.load() >= target) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Connects `from` to `to` once `awaited` is back and its client takes
  // connections (a port shows before its client is active). False when it
  // does not come, or goes again.
  bool Reconnect(const std::string& awaited, const std::string& from, const std::string& to) {
    for (int tries = 0; tries < 200; ++tries) {
      if (!api_.port_by_name(client_, awaited.c_str())) return false;
      const int status = api_.connect(client_, from.c_str(), to.c_str());
      if (status == 0 || status == EEXIST) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::lock_guard stop(mutex_);
      if (stopping_) return false;
    }
    return false;
  }

  const JackApi& api_;
  jack_client_t* const client_;
  jack_port_t* const port_;
  jack_ringbuffer_t* const ring_;
  jack_nframes_t rate_ = 48000;
  jack_nframes_t startFrame_ = 0;
  bool active_ = false;
  std::string source_;      // full name of the port connected to ours; empty: none
  WakeDescriptor arrived_;  // woken by what arrives, a change of state and Interrupt
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<bool> gone_{false};
  // --thru: the port, and the pacer, which only the process callback uses
  // once the client runs; what it holds is told through the atomics.
  jack_port_t* thruPort_ = nullptr;
  std::string thruName_;  // full name of the destination
  std::optional<ThruPacer> pacer_;
  void* thruBuffer_ = nullptr;  // the process callback's: the thru port's buffer this cycle
  std::atomic<bool> thruGone_{false};
  std::atomic<std::uint64_t> periods_{0};  // process callbacks that have ended
  std::atomic<std::uint64_t> held_{0};
  std::atomic<std::uint64_t> refused_{0};
  jack_nframes_t lastTold_ = 0;    // the process callback's: when the held bytes were last told
  std::uint64_t toldRefused_ = 0;  // and the refused bytes
  static_assert(std::atomic<bool>::is_always_lock_free);
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
  std::thread keeper_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;  // guarded by mutex_
  bool appeared_ = false;  // guarded by mutex_
};

}  // namespace

std::optional<std::vector<std::string>> ListJackOutputPorts(PortError* why) {
  PortError unused;
  PortError* error = why ? why : &unused;
  const JackApi* api = LoadJackApi(&error->text);
  if (!api) {
    error->problem = PortProblem::kNoSystem;
    return std::nullopt;
  }
  jack_client_t* client = OpenJackClient(*api, {}, error);
  if (!client) return std::nullopt;
  std::vector<std::string> ports = PortsOf(*api, client, JackPortIsOutput);
  CloseJackClient(*api, client);
  return ports;
}

std::unique_ptr<MidiInput> OpenJackInput(std::string_view source, const InputThru* thru, PortError* error) {
  std::string why;
  const JackApi* api = LoadJackApi(&why);
  if (!api) {
    *error = {PortProblem::kNoSystem, why};
    return nullptr;
  }
  return OpenJackInputOn(*api, source, thru, error);
}

std::unique_ptr<MidiInput> OpenJackInputOn(const JackApi& jack, std::string_view source, const InputThru* thru,
                                           PortError* error) {
  const JackApi* api = &jack;
  jack_status_t status{};
  jack_client_t* client = api->client_open(std::string(kJackMonitorClient).c_str(), JackNoStartServer, &status);
  if (!client) {
    *error = status & JackServerFailed ? PortError{PortProblem::kNoSystem, "no JACK server is running"}
                                       : JackOpenProblem(status);
    return nullptr;
  }
  jack_port_t* port =
      api->port_register(client, std::string(kJackMonitorPort).c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  jack_ringbuffer_t* ring = port ? api->ringbuffer_create(kRingBytes) : nullptr;
  if (!ring) {
    api->client_close(client);
    *error = {PortProblem::kRefused, "cannot make a JACK MIDI input port"};
    return nullptr;
  }
  auto input = std::make_unique<JackInput>(*api, client, port, ring);
  if (thru) {
    jack_port_t* out = api->port_register(client, "thru", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!out) {
      *error = {PortProblem::kRefused, "cannot make a JACK MIDI output port"};
      return nullptr;
    }
    input->ForwardTo(out, thru->interval);
  }
  if (!input->Start(std::string(source), thru ? thru->port : std::string(), error)) return nullptr;
  return input;
}

}  // namespace glowpad::midi
