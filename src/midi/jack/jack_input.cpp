// SPDX-License-Identifier: MIT
#include "midi/jack/jack_input.h"

#include <semaphore.h>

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

namespace glowpad::midi {

namespace {

// The bound of what waits to be taken: 1 MiB of events.
constexpr std::size_t kRingBytes = 1024 * 1024;

struct EventHeader {
  std::uint32_t length;
  jack_nframes_t frame;  // the frame it arrived at
};

std::vector<std::string> OutputPorts(const JackApi& api, jack_client_t* client) {
  std::vector<std::string> ports;
  const char** names = api.get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
  if (!names) return ports;
  for (const char** name = names; *name; ++name) ports.emplace_back(*name);
  api.free(names);
  return ports;
}

class JackInput final : public MidiInput {
 public:
  JackInput(const JackApi& api, jack_client_t* client, jack_port_t* port, jack_ringbuffer_t* ring)
      : MidiInput(std::string(kJackPrefix) + api.port_name(port)), api_(api), client_(client), port_(port),
        ring_(ring) {
    sem_init(&arrived_, 0, 0);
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
    sem_destroy(&arrived_);
  }

  bool Start(std::string source, PortError* error) {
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
    if (source.empty()) return true;
    std::string why;
    PortProblem problem = PortProblem::kNoMatch;
    const std::vector<std::string> ports = OutputPorts(api_, client_);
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
    keeper_ = std::thread([this] { Keep(); });
    return true;
  }

  void Take(std::vector<InputPiece>& out) override {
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
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    const long long nanoseconds = until.tv_nsec + static_cast<long long>(limit.count()) * 1000000;
    until.tv_sec += static_cast<time_t>(nanoseconds / 1000000000);
    until.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    // A signal ends the wait (EINTR), so the caller sees it at once.
    return sem_timedwait(&arrived_, &until) == 0 || errno == EINTR;
  }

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
      const EventHeader header{static_cast<std::uint32_t>(event.size), cycleStart + event.time};
      if (api.ringbuffer_write_space(self.ring_) < sizeof header + event.size) {
        self.dropped_.fetch_add(event.size);
        continue;
      }
      api.ringbuffer_write(self.ring_, reinterpret_cast<const char*>(&header), sizeof header);
      api.ringbuffer_write(self.ring_, reinterpret_cast<const char*>(event.buffer), event.size);
      wrote = true;
    }
    if (wrote) sem_post(&self.arrived_);
    return 0;
  }

  // Notification thread: the source's connection went (its client ended).
  static void Connection(jack_port_id_t a, jack_port_id_t b, int connected, void* arg) {
    auto& self = *static_cast<JackInput*>(arg);
    if (connected || self.source_.empty()) return;
    if (self.api_.port_by_id(self.client_, a) != self.port_ && self.api_.port_by_id(self.client_, b) != self.port_)
      return;
    self.gone_.store(true);
    sem_post(&self.arrived_);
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
    sem_post(&self.arrived_);
  }

  // Connects the source again once it is back under its name.
  void Keep() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      changed_.wait(lock, [&] { return stopping_ || appeared_; });
      if (stopping_) break;
      appeared_ = false;
      if (!gone_.load()) continue;
      lock.unlock();
      // A port shows before its client is active and takes connections.
      for (int tries = 0; tries < 200; ++tries) {
        if (api_.port_by_name(client_, source_.c_str()) &&
            api_.connect(client_, source_.c_str(), api_.port_name(port_)) == 0) {
          gone_.store(false);
          sem_post(&arrived_);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard stop(mutex_);
        if (stopping_ || !api_.port_by_name(client_, source_.c_str())) break;
      }
      lock.lock();
    }
  }

  const JackApi& api_;
  jack_client_t* const client_;
  jack_port_t* const port_;
  jack_ringbuffer_t* const ring_;
  jack_nframes_t rate_ = 48000;
  jack_nframes_t startFrame_ = 0;
  bool active_ = false;
  std::string source_;  // full name of the port connected to ours; empty: none
  sem_t arrived_;
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<bool> gone_{false};
  std::thread keeper_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;  // guarded by mutex_
  bool appeared_ = false;  // guarded by mutex_
};

}  // namespace

std::unique_ptr<MidiInput> OpenJackInput(std::string_view source, PortError* error) {
  std::string why;
  const JackApi* api = LoadJackApi(&why);
  if (!api) {
    *error = {PortProblem::kNoSystem, why};
    return nullptr;
  }
  jack_status_t status{};
  jack_client_t* client = api->client_open(std::string(kJackMonitorClient).c_str(), JackNoStartServer, &status);
  if (!client) {
    *error = status & JackServerFailed ? PortError{PortProblem::kNoSystem, "no JACK server is running"}
                                       : JackOpenProblem(status);
    return nullptr;
  }
  jack_port_t* port = api->port_register(client, std::string(kJackMonitorPort).c_str(), JACK_DEFAULT_MIDI_TYPE,
                                         JackPortIsInput, 0);
  jack_ringbuffer_t* ring = port ? api->ringbuffer_create(kRingBytes) : nullptr;
  if (!ring) {
    api->client_close(client);
    *error = {PortProblem::kRefused, "cannot make a JACK MIDI input port"};
    return nullptr;
  }
  auto input = std::make_unique<JackInput>(*api, client, port, ring);
  if (!input->Start(std::string(source), error)) return nullptr;
  return input;
}

}  // namespace glowpad::midi
