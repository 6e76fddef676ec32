// SPDX-License-Identifier: MIT
#include "midi/jack/jack_output.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "midi/jack/jack_api.h"
#include "midi/port_table.h"

namespace glowpad::midi {

namespace {

constexpr const char* kClientName = "glowpad";
// Room for about a hundred display messages; the pacing sends one per 40 ms
// and the process callback empties the buffer every period.
constexpr std::size_t kRingBytes = 4096;
// Each message sits in the ring buffer behind its length.
using MessageLength = std::uint32_t;
// How long opening waits for the server to run the connection, and how
// often the waits look again.
constexpr auto kConnectionPatience = std::chrono::seconds(2);
constexpr auto kWaitStep = std::chrono::milliseconds(1);

class Client {
 public:
  Client(const JackApi& api, jack_client_t* client) : api_(api), client_(client) {}
  ~Client() {
    if (client_) api_.client_close(client_);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  jack_client_t* get() const { return client_; }

 private:
  const JackApi& api_;
  jack_client_t* const client_;
};

std::unique_ptr<Client> OpenClient(const JackApi& api) {
  jack_status_t status;
  jack_client_t* client = api.client_open(kClientName, JackNoStartServer, &status);
  if (!client) return nullptr;
  return std::make_unique<Client>(api, client);
}

std::vector<std::string> InputPorts(const JackApi& api, jack_client_t* client) {
  std::vector<std::string> ports;
  const char** names = api.get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
  if (!names) return ports;
  for (const char** name = names; *name; ++name) ports.emplace_back(*name);
  api.free(names);
  return ports;
}

class JackOutput final : public MidiOutput {
 public:
  JackOutput(const JackApi& api, std::unique_ptr<Client> client, std::string destination)
      : MidiOutput(std::move(destination)),
        api_(api),
        client_(std::move(client)),
        handle_(client_->get()) {}

  ~JackOutput() override {
    // Deactivating stops the callbacks, which use the ring buffer.
    if (active_) api_.deactivate(handle_);
    client_.reset();
    if (ring_) api_.ringbuffer_free(ring_);
  }

  // Registers the port, starts the callbacks and connects to the destination.
  bool Start(std::string* error) {
    jack_client_t* client = handle_;
    port_ = api_.port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    ring_ = api_.ringbuffer_create(kRingBytes);
    if (!port_ || !ring_) {
      *error = "cannot make a JACK MIDI output port";
      return false;
    }
    api_.set_process_callback(client, &JackOutput::Process, this);
    api_.set_port_connect_callback(client, &JackOutput::Connection, this);
    api_.on_info_shutdown(client, &JackOutput::Shutdown, this);
    if (api_.activate(client) != 0) {
      *error = "cannot activate the JACK client";
      return false;
    }
    active_ = true;
    if (api_.connect(client, api_.port_name(port_), Name().c_str()) != 0) {
      *error = "cannot connect to \"" + Name() + "\"";
      return false;
    }
    // The server takes a new connection into the graph at the start of a
    // period: a message sent before then would leave in a period without
    // it and reach nobody.
    if (!AwaitPeriods(kConnectionPatience)) {
      *error = "the JACK server does not run the connection to \"" + Name() + "\"";
      return false;
    }
    return true;
  }

  bool Send(std::span<const std::uint8_t> message) override {
    if (Lost()) return false;
    const MessageLength length = static_cast<MessageLength>(message.size());
    if (api_.ringbuffer_write_space(ring_) < sizeof length + message.size()) return false;
    api_.ringbuffer_write(ring_, reinterpret_cast<const char*>(&length), sizeof length);
    api_.ringbuffer_write(ring_, reinterpret_cast<const char*>(message.data()), message.size());
    return true;
  }

  // A message is out once the process callback has put it into a period's
  // buffer and that period has ended, with the receivers run in it.
  bool WaitUntilSent(std::chrono::milliseconds limit) override {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (api_.ringbuffer_read_space(ring_) > 0) {
      if (Lost() || std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(kWaitStep);
    }
    return AwaitPeriods(until - std::chrono::steady_clock::now());
  }

 private:
  // Waits until a whole period has run after the one in progress now.
  // False when the server stops running periods (it went, or stalls).
  bool AwaitPeriods(std::chrono::steady_clock::duration limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    const std::uint64_t target = periods_.load() + 2;
    while (periods_.load() < target) {
      if (Lost() || std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(kWaitStep);
    }
    return true;
  }

  // Real-time thread: moves every whole message that waits into this
  // period's port buffer; what does not fit waits for the next period.
  static int Process(jack_nframes_t frames, void* arg) {
    auto& self = *static_cast<JackOutput*>(arg);
    const JackApi& api = self.api_;
    void* buffer = api.port_get_buffer(self.port_, frames);
    api.midi_clear_buffer(buffer);
    MessageLength length = 0;
    while (api.ringbuffer_peek(self.ring_, reinterpret_cast<char*>(&length), sizeof length) ==
           sizeof length) {
      // The writer puts the length first: the message may still be coming.
      if (api.ringbuffer_read_space(self.ring_) < sizeof length + length) break;
      jack_midi_data_t* slot = api.midi_event_reserve(buffer, 0, length);
      if (!slot) break;
      api.ringbuffer_read_advance(self.ring_, sizeof length);
      api.ringbuffer_read(self.ring_, reinterpret_cast<char*>(slot), length);
    }
    self.periods_.fetch_add(1);
    return 0;
  }

  // Notification thread. The port has one connection, to the destination:
  // when it goes, the destination has (its client ended, or someone took
  // the connection down).
  static void Connection(jack_port_id_t a, jack_port_id_t b, int connected, void* arg) {
    auto& self = *static_cast<JackOutput*>(arg);
    if (connected) return;
    if (self.api_.port_by_id(self.handle_, a) == self.port_ ||
        self.api_.port_by_id(self.handle_, b) == self.port_)
      self.MarkLost();
  }

  static void Shutdown(jack_status_t, const char*, void* arg) {
    static_cast<JackOutput*>(arg)->MarkLost();
  }

  const JackApi& api_;
  std::unique_ptr<Client> client_;
  jack_client_t* const handle_;  // stays valid while the callbacks may run
  jack_port_t* port_ = nullptr;
  jack_ringbuffer_t* ring_ = nullptr;
  bool active_ = false;
  std::atomic<std::uint64_t> periods_{0};  // process callbacks that have ended
};

}  // namespace

std::optional<std::vector<std::string>> ListJackInputPorts() {
  std::string error;
  const JackApi* api = LoadJackApi(&error);
  if (!api) return std::nullopt;
  std::unique_ptr<Client> client = OpenClient(*api);
  if (!client) return std::nullopt;
  return InputPorts(*api, client->get());
}

std::unique_ptr<MidiOutput> OpenJackOutput(std::string_view argument, std::string* error) {
  const JackApi* api = LoadJackApi(error);
  if (!api) return nullptr;
  std::unique_ptr<Client> client = OpenClient(*api);
  if (!client) {
    *error = "no JACK server running";
    return nullptr;
  }
  const std::vector<std::string> ports = InputPorts(*api, client->get());
  std::optional<std::string> destination = MatchJackPort(argument, ports, error);
  if (!destination) return nullptr;
  auto output = std::make_unique<JackOutput>(*api, std::move(client), std::move(*destination));
  if (!output->Start(error)) return nullptr;
  return output;
}

}  // namespace glowpad::midi
