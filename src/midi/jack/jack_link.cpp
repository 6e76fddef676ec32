// SPDX-License-Identifier: MIT
#include "midi/jack/jack_link.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <utility>

namespace glowpad::midi {

namespace {

using namespace std::chrono_literals;

constexpr const char* kClientName = "glowpad";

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
// How often a client is tried again after the server shut down.
constexpr auto kReopenPause = 1s;
// How often the waits look again.
constexpr auto kWaitStep = 1ms;
constexpr auto kRetryStep = 10ms;

// jack_client_open, asked again when a server busy dropping a client that
// has just left fails the next one once. Waits as long as the server does.
jack_client_t* TryOpenClient(const JackApi& api, std::string_view name, jack_status_t* status) {
  const std::string clientName(name.empty() ? kClientName : name);
  for (int tries = 1;; ++tries) {
    jack_client_t* client = api.client_open(clientName.c_str(), JackNoStartServer, status);
    if (client || !(*status & JackServerError) || tries == kOpenTries) return client;
    std::this_thread::sleep_for(kOpenRetryPause);
  }
}

}  // namespace

bool RunBounded(std::function<void()> work, std::chrono::steady_clock::duration limit) {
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

jack_client_t* OpenJackClient(const JackApi& api, std::string_view name, PortError* error) {
  struct Attempt {
    std::mutex mutex;
    jack_client_t* client = nullptr;
    jack_status_t status{};
    bool abandoned = false;
  };
  auto attempt = std::make_shared<Attempt>();
  const JackApi* library = &api;
  const bool finished = RunBounded(
      [attempt, library, clientName = std::string(name)] {
        jack_status_t status{};
        jack_client_t* client = TryOpenClient(*library, clientName, &status);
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

void CloseJackClient(const JackApi& api, jack_client_t* client) {
  const JackApi* library = &api;
  RunBounded([library, client] { library->client_close(client); }, kClosePatience);
}

JackLink::JackLink(const JackApi& api, jack_client_t* client, std::string destination, const OutputSettings& settings)
    : api_(api), destination_(std::move(destination)), settings_(settings), client_(client) {}

JackLink::~JackLink() {
  if (ring_) api_.ringbuffer_free(ring_);
  if (wake_ >= 0) close(wake_);
}

bool JackLink::Start(PortError* error) {
  ring_ = api_.ringbuffer_create(kJackRingBytes);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (!ring_ || wake_ < 0) {
    *error = {PortProblem::kRefused, "cannot make a JACK MIDI output port"};
    return false;
  }
  if (!Attach(client_.load())) {
    *error = {PortProblem::kRefused,
              port_.load() ? "cannot activate the JACK client" : "cannot make a JACK MIDI output port"};
    return false;
  }
  keeper_ = std::thread([this] { Keep(); });
  const int status = api_.connect(client_.load(), api_.port_name(port_.load()), destination_.c_str());
  if (status != 0) {
    *error = {PortProblem::kRefused, "the JACK server refuses to connect to \"" + destination_ + "\"" +
                                         (status == EEXIST ? ": connected already" : "")};
    return false;
  }
  // The server takes a new connection into the graph at the start of a
  // period: a message sent before then would leave in a period without it
  // and reach nobody.
  if (!AwaitPeriods(kConnectionPatience, true)) {
    *error = {PortProblem::kRefused, "the JACK server does not run the connection to \"" + destination_ + "\""};
    return false;
  }
  return true;
}

// Registers the port on `client` (the link's client now), and starts its
// callbacks. Nothing runs the process callback before: the ring and the
// placer are the keeper's until then.
bool JackLink::Attach(jack_client_t* client) {
  jack_port_t* port = api_.port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  if (!port) return false;
  placer_.emplace(settings_.spacing, api_.get_sample_rate(client));
  {
    std::lock_guard sending(sendMutex_);
    // What was left for a server that went is not sent to the next one.
    api_.ringbuffer_read_advance(ring_, api_.ringbuffer_read_space(ring_));
    port_.store(port);
  }
  api_.set_process_callback(client, &JackLink::Process, this);
  api_.set_port_connect_callback(client, &JackLink::Connection, this);
  api_.set_port_registration_callback(client, &JackLink::Registration, this);
  api_.on_info_shutdown(client, &JackLink::Shutdown, this);
  if (api_.activate(client) != 0) return false;
  active_ = true;
  return true;
}

bool JackLink::Send(std::span<const std::uint8_t> message) {
  std::lock_guard sending(sendMutex_);
  jack_client_t* client = client_.load();
  if (gone_.load() || !client) return false;
  const JackMessageHeader header{static_cast<std::uint32_t>(message.size()), api_.frame_time(client)};
  // The whole message behind its header, or nothing: the process callback
  // waits for a message whose header it has read.
  if (api_.ringbuffer_write_space(ring_) < sizeof header + message.size()) return false;
  api_.ringbuffer_write(ring_, reinterpret_cast<const char*>(&header), sizeof header);
  api_.ringbuffer_write(ring_, reinterpret_cast<const char*>(message.data()), message.size());
  std::lock_guard lock(mutex_);
  if (!watching_) {
    watching_ = true;
    Wake();
  }
  return true;
}

bool JackLink::WaitUntilSent(Clock::duration limit) {
  const auto until = Clock::now() + limit;
  while (api_.ringbuffer_read_space(ring_) > 0) {
    if (gone_.load() || Clock::now() > until) return false;
    std::this_thread::sleep_for(kWaitStep);
  }
  return AwaitPeriods(until - Clock::now(), false);
}

void JackLink::SetOwner(std::function<void(bool lost)> tell) {
  std::lock_guard lock(ownerMutex_);
  owner_ = std::move(tell);
  if (owner_ && gone_.load()) owner_(true);
}

void JackLink::Close() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  if (wake_ >= 0) Wake();
  if (keeper_.joinable()) keeper_.join();
  jack_client_t* client = client_.exchange(nullptr);
  if (!client) return;
  if (active_) api_.deactivate(client);
  api_.client_close(client);
}

void JackLink::Tell(bool lost) {
  gone_.store(lost);
  std::lock_guard lock(ownerMutex_);
  if (owner_) owner_(lost);
}

void JackLink::Wake() {
  const std::uint64_t one = 1;
  // Fails only when the counter is full: the keeper has been woken already.
  [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
}

void JackLink::SleepUntilWoken(std::optional<Clock::time_point> until) {
  int timeout = -1;
  if (until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now());
    timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
  }
  pollfd woken{wake_, POLLIN, 0};
  if (poll(&woken, 1, timeout) > 0) {
    std::uint64_t count;
    [[maybe_unused]] const ssize_t taken = read(wake_, &count, sizeof count);
  }
}

// Waits until a whole period has run after the one in progress now. False
// when the server stops running periods (it went, or stalls), or when the
// destination goes, unless `evenIfGone`.
bool JackLink::AwaitPeriods(Clock::duration limit, bool evenIfGone) {
  const auto until = Clock::now() + limit;
  const std::uint64_t target = periods_.load() + 2;
  while (periods_.load() < target) {
    if (serverGone_.load() || (!evenIfGone && gone_.load()) || Clock::now() > until) return false;
    std::this_thread::sleep_for(kWaitStep);
  }
  return true;
}

// The keeper thread: tells when the server has shut down, and tries it
// again about once a second for an output that follows the destination's
// return; connects again to a destination that has come back; and tells
// when the server stops taking messages (and, to an output that follows the
// destination's return, when it runs again). It sleeps while there is
// nothing to do.
void JackLink::Keep() {
  std::optional<Clock::time_point> periodCheck;  // when the periods are looked at next
  std::uint64_t seen = 0;                        // the periods at the last look
  std::optional<Clock::time_point> reopenAt;     // when a client is tried next
  bool toldServerGone = false;
  for (;;) {
    std::optional<Clock::time_point> until = periodCheck;
    if (reopenAt && (!until || *reopenAt < *until)) until = reopenAt;
    SleepUntilWoken(until);
    std::unique_lock lock(mutex_);
    if (stopping_) return;
    if (serverGone_.load()) {
      periodCheck.reset();
      watching_ = false;
      if (!toldServerGone) {
        toldServerGone = true;
        lock.unlock();
        Tell(true);
        lock.lock();
        if (settings_.followReturn) reopenAt = Clock::now() + kReopenPause;
      }
      if (reopenAt && Clock::now() >= *reopenAt) {
        lock.unlock();
        const bool back = Reopen();
        lock.lock();
        reopenAt.reset();
        if (back) {
          toldServerGone = false;
        } else {
          reopenAt = Clock::now() + kReopenPause;
        }
      }
      continue;
    }
    if (std::exchange(appeared_, false) && disconnected_) {
      lock.unlock();
      const bool back = Reconnect();
      lock.lock();
      if (back && disconnected_ && !serverGone_.load()) {
        disconnected_ = false;
        lock.unlock();
        Tell(false);
        lock.lock();
      }
    }
    WatchPeriods(periodCheck, seen, lock);
  }
}

// Looks at the periods once a second while a message waits, or while the
// server is known not to run them.
void JackLink::WatchPeriods(std::optional<Clock::time_point>& check, std::uint64_t& seen,
                            std::unique_lock<std::mutex>& lock) {
  if (!watching_ && !unresponsive_.load()) {
    check.reset();
    return;
  }
  const auto now = Clock::now();
  if (!check) {
    seen = periods_.load();
    check = now + kStallPatience;
    return;
  }
  if (now < *check) return;
  const std::uint64_t periods = periods_.load();
  const bool stalled = periods == seen;
  seen = periods;
  check = now + kStallPatience;
  if (unresponsive_.load()) {
    // Waiting for a stalled server to run again.
    if (stalled) return;
    unresponsive_.store(false);
    if (settings_.followReturn && !disconnected_ && !serverGone_.load()) {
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
    check.reset();
  }
}

// Connects to the destination again, once its port is there and its client
// takes connections (a port shows before its client is active).
bool JackLink::Reconnect() {
  jack_client_t* client = client_.load();
  if (!api_.port_by_name(client, destination_.c_str())) return false;  // another port appeared
  const auto until = Clock::now() + kConnectionPatience;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return false;
    }
    const int status = api_.connect(client, api_.port_name(port_.load()), destination_.c_str());
    if (status == 0 || status == EEXIST) return AwaitPeriods(kConnectionPatience, true);
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(kRetryStep);
  }
}

// The server shut down under the client: opens a new client, on the keeper
// thread (no one waits for it), and once it runs, the destination is looked
// for as for one that has come back. False while no server answers.
bool JackLink::Reopen() {
  jack_client_t* old = nullptr;
  {
    std::lock_guard sending(sendMutex_);
    old = client_.exchange(nullptr);
  }
  if (old) CloseJackClient(api_, old);
  active_ = false;
  jack_status_t status{};
  jack_client_t* client = TryOpenClient(api_, settings_.jackClientName, &status);
  if (!client) return false;
  {
    std::lock_guard sending(sendMutex_);
    client_.store(client);
  }
  if (!Attach(client)) {
    {
      std::lock_guard sending(sendMutex_);
      client_.store(nullptr);
    }
    CloseJackClient(api_, client);
    active_ = false;
    return false;
  }
  unresponsive_.store(false);
  serverGone_.store(false);
  std::lock_guard lock(mutex_);
  disconnected_ = true;
  appeared_ = true;
  Wake();
  return true;
}

// Real-time thread: moves every message that is due in this period into the
// port buffer, each at its own frame; the rest wait in the ring.
int JackLink::Process(jack_nframes_t frames, void* arg) {
  auto& self = *static_cast<JackLink*>(arg);
  const JackApi& api = self.api_;
  void* buffer = api.port_get_buffer(self.port_.load(), frames);
  api.midi_clear_buffer(buffer);
  const FrameTime cycleStart = api.last_frame_time(self.client_.load());
  FramePlacer& placer = *self.placer_;
  placer.NewCycle(cycleStart);
  JackMessageHeader header{};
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
    self.delivered_.fetch_add(1);
  }
  self.periods_.fetch_add(1);
  return 0;
}

// Notification thread. The port has one connection, to the destination:
// when it goes, the destination has (its client ended, or someone took the
// connection down).
void JackLink::Connection(jack_port_id_t a, jack_port_id_t b, int connected, void* arg) {
  auto& self = *static_cast<JackLink*>(arg);
  if (connected) return;
  jack_client_t* client = self.client_.load();
  jack_port_t* port = self.port_.load();
  if (self.api_.port_by_id(client, a) != port && self.api_.port_by_id(client, b) != port) return;
  {
    std::lock_guard lock(self.mutex_);
    self.disconnected_ = true;
  }
  self.Tell(true);
}

// Notification thread: a port appeared, perhaps the destination come back.
// Connecting is the keeper's: no server call may be made from here.
void JackLink::Registration(jack_port_id_t, int registered, void* arg) {
  auto& self = *static_cast<JackLink*>(arg);
  if (!registered || !self.settings_.followReturn) return;
  std::lock_guard lock(self.mutex_);
  self.appeared_ = true;
  self.Wake();
}

// Run by libjack like a signal handler: flags and a wake-up, nothing else.
void JackLink::Shutdown(jack_status_t, const char*, void* arg) {
  auto& self = *static_cast<JackLink*>(arg);
  const int savedErrno = errno;
  self.serverGone_.store(true);
  self.gone_.store(true);
  self.Wake();
  errno = savedErrno;
}

}  // namespace glowpad::midi
