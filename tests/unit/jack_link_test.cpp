// SPDX-License-Identifier: MIT
// The JACK link on a stand-in server: the test plays the server's threads,
// running each process cycle itself on a frame clock it keeps, with a ring
// buffer whose room and readable bytes it sets. Covered: the ring's room
// checked for a message and its header, a message the process callback
// finds half written, a port buffer without room, the placement at periods
// of 256, 1024 and 4096 frames, and a server that shuts down during a send
// (the shutdown callback waits for nothing, and a new client is opened for
// an output that follows the destination's return). The real server is in
// tests/jack.
#include "midi/jack/jack_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <deque>
#include <future>
#include <limits>
#include <memory>
#include <vector>

namespace glowpad::midi {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kHeader = sizeof(JackMessageHeader);
const Bytes kHello = {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x6C, 0xF7};
const Bytes kHi = {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x49, 0x4F, 0xF7};
// 40 ms at 48 kHz.
constexpr std::uint32_t kSampleRate = 48000;
constexpr FrameTime kSpacingFrames = 1920;

struct PlacedEvent {
  FrameTime frame;
  Bytes bytes;
};

// What the stand-in server knows and does; a fresh one for each test.
struct FakeServer {
  std::mutex mutex;  // the ring and the events: the test and the link's threads use them
  std::size_t ringRoom = kJackRingBytes;
  std::deque<char> ring;
  std::size_t readable = std::numeric_limits<std::size_t>::max();  // bytes the reader sees
  std::vector<PlacedEvent> events;
  bool reserveFails = false;

  std::atomic<FrameTime> now{100000};
  std::atomic<FrameTime> cycleStart{100000};

  JackProcessCallback process = nullptr;
  void* processArg = nullptr;
  JackPortConnectCallback connection = nullptr;
  JackInfoShutdownCallback shutdown = nullptr;
  void* shutdownArg = nullptr;

  std::atomic<int> opens{0};
  std::atomic<int> failOpens{0};  // client_open calls still to fail
  std::atomic<bool> destinationThere{true};
  std::atomic<int> closes{0};
  std::atomic<int> activations{0};  // after the callbacks are set
  std::atomic<jack_client_t*> activated{nullptr};
};
std::unique_ptr<FakeServer> gServer;

char gClients[4];  // the clients' addresses
char gPort;
char gDestinationPort;
char gBuffer;
jack_ringbuffer_t* const kRing = reinterpret_cast<jack_ringbuffer_t*>(&gBuffer);

jack_client_t* Client(int n) { return reinterpret_cast<jack_client_t*>(&gClients[n]); }

std::size_t Readable() { return std::min(gServer->ring.size(), gServer->readable); }

jack_client_t* FakeOpen(const char*, jack_options_t, jack_status_t* status, ...) {
  const int n = ++gServer->opens;
  if (gServer->failOpens.load() > 0) {
    --gServer->failOpens;
    *status = static_cast<jack_status_t>(JackFailure | JackServerFailed);
    return nullptr;
  }
  return Client(std::min(n, 3));
}

JackApi FakeApi() {
  JackApi api;
  api.client_open = &FakeOpen;
  api.client_close = [](jack_client_t*) {
    ++gServer->closes;
    return 0;
  };
  api.activate = [](jack_client_t* client) {
    gServer->activated = client;
    ++gServer->activations;
    return 0;
  };
  api.deactivate = [](jack_client_t*) { return 0; };
  api.set_process_callback = [](jack_client_t*, JackProcessCallback callback, void* arg) {
    gServer->process = callback;
    gServer->processArg = arg;
    return 0;
  };
  api.set_port_connect_callback = [](jack_client_t*, JackPortConnectCallback callback, void*) {
    gServer->connection = callback;
    return 0;
  };
  api.set_port_registration_callback = [](jack_client_t*, JackPortRegistrationCallback, void*) { return 0; };
  api.on_info_shutdown = [](jack_client_t*, JackInfoShutdownCallback callback, void* arg) {
    gServer->shutdown = callback;
    gServer->shutdownArg = arg;
  };
  api.port_register = [](jack_client_t*, const char*, const char*, unsigned long, unsigned long) {
    return reinterpret_cast<jack_port_t*>(&gPort);
  };
  api.port_name = [](const jack_port_t*) { return "glowpad:out"; };
  api.port_by_id = [](jack_client_t*, jack_port_id_t id) {
    return id == 1 ? reinterpret_cast<jack_port_t*>(&gPort) : reinterpret_cast<jack_port_t*>(&gDestinationPort);
  };
  api.port_by_name = [](jack_client_t*, const char*) {
    return gServer->destinationThere.load() ? reinterpret_cast<jack_port_t*>(&gDestinationPort) : nullptr;
  };
  api.port_get_buffer = [](jack_port_t*, jack_nframes_t) { return static_cast<void*>(&gBuffer); };
  api.connect = [](jack_client_t*, const char*, const char*) { return 0; };
  api.get_sample_rate = [](jack_client_t*) { return kSampleRate; };
  api.frame_time = [](const jack_client_t*) { return gServer->now.load(); };
  api.last_frame_time = [](const jack_client_t*) { return gServer->cycleStart.load(); };
  api.midi_clear_buffer = [](void*) {};
  api.midi_event_reserve = [](void*, jack_nframes_t offset, std::size_t size) -> jack_midi_data_t* {
    std::lock_guard lock(gServer->mutex);
    if (gServer->reserveFails) return nullptr;
    gServer->events.push_back({gServer->cycleStart.load() + offset, Bytes(size)});
    return gServer->events.back().bytes.data();
  };
  api.ringbuffer_create = [](std::size_t) { return kRing; };
  api.ringbuffer_free = [](jack_ringbuffer_t*) {};
  api.ringbuffer_write_space = [](const jack_ringbuffer_t*) {
    std::lock_guard lock(gServer->mutex);
    return gServer->ringRoom - gServer->ring.size();
  };
  // As libjack's: as much as fits.
  api.ringbuffer_write = [](jack_ringbuffer_t*, const char* from, std::size_t count) {
    std::lock_guard lock(gServer->mutex);
    const std::size_t n = std::min(count, gServer->ringRoom - gServer->ring.size());
    gServer->ring.insert(gServer->ring.end(), from, from + n);
    return n;
  };
  api.ringbuffer_read_space = [](const jack_ringbuffer_t*) {
    std::lock_guard lock(gServer->mutex);
    return Readable();
  };
  api.ringbuffer_peek = [](jack_ringbuffer_t*, char* to, std::size_t count) {
    std::lock_guard lock(gServer->mutex);
    const std::size_t n = std::min(count, Readable());
    std::copy_n(gServer->ring.begin(), n, to);
    return n;
  };
  api.ringbuffer_read = [](jack_ringbuffer_t*, char* to, std::size_t count) {
    std::lock_guard lock(gServer->mutex);
    const std::size_t n = std::min(count, Readable());
    std::copy_n(gServer->ring.begin(), n, to);
    gServer->ring.erase(gServer->ring.begin(), gServer->ring.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
  };
  api.ringbuffer_read_advance = [](jack_ringbuffer_t*, std::size_t count) {
    std::lock_guard lock(gServer->mutex);
    const std::size_t n = std::min(count, Readable());
    gServer->ring.erase(gServer->ring.begin(), gServer->ring.begin() + static_cast<std::ptrdiff_t>(n));
  };
  return api;
}

// Tells what the link told its owner.
class OwnerWatch {
 public:
  std::function<void(bool)> Handler() {
    return [this](bool lost) {
      std::lock_guard lock(mutex_);
      told_.push_back(lost);
      changed_.notify_all();
    };
  }
  bool AwaitTold(std::vector<bool> expected, std::function<void()> meanwhile = {}) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    std::unique_lock lock(mutex_);
    while (told_ != expected && std::chrono::steady_clock::now() < until) {
      lock.unlock();
      if (meanwhile) meanwhile();
      lock.lock();
      changed_.wait_for(lock, 1ms);
    }
    return told_ == expected;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> told_;
};

class JackLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { gServer = std::make_unique<FakeServer>(); }
  void TearDown() override {
    if (link_) link_->Close();
    link_.reset();
    gServer.reset();
  }

  // Starts the link, running periods until it has seen its connection run.
  void Start(OutputSettings settings = {.spacing = 40ms}) {
    link_ = std::make_unique<JackLink>(api_, Client(0), "midi-monitor:input", settings);
    PortError error;
    auto started = std::async(std::launch::async, [&] { return link_->Start(&error); });
    while (started.wait_for(1ms) != std::future_status::ready) {
      if (gServer->activations.load() > 0) RunCycle(256);
    }
    ASSERT_TRUE(started.get()) << error.text;
    std::lock_guard lock(gServer->mutex);
    gServer->events.clear();
  }

  // One process cycle of `frames` frames, from the end of the last one.
  static void RunCycle(std::uint32_t frames) {
    const FrameTime start = gServer->cycleStart.load();
    if (gServer->now.load() < start) gServer->now = start;
    gServer->process(frames, gServer->processArg);
    gServer->cycleStart = start + frames;
    gServer->now = start + frames;
  }

  // Runs the cycles that end before `at`, and sets the clock to `at` in the
  // cycle in progress.
  static void RunUntil(FrameTime at, std::uint32_t frames) {
    while (gServer->cycleStart.load() + frames <= at) RunCycle(frames);
    gServer->now = at;
  }

  static std::vector<PlacedEvent> Events() {
    std::lock_guard lock(gServer->mutex);
    return gServer->events;
  }
  static std::size_t RingBytes() {
    std::lock_guard lock(gServer->mutex);
    return gServer->ring.size();
  }
  static std::vector<Bytes> Messages() {
    std::vector<Bytes> messages;
    for (PlacedEvent& event : Events()) messages.push_back(std::move(event.bytes));
    return messages;
  }

  JackApi api_ = FakeApi();
  std::unique_ptr<JackLink> link_;
};

struct RoomCase {
  const char* name;
  std::size_t room;  // free bytes in the ring
  bool taken;
};

void PrintTo(const RoomCase& c, std::ostream* out) { *out << c.name; }

class JackLinkRoomTest : public JackLinkTest, public ::testing::WithParamInterface<RoomCase> {};

// The whole message behind its header, or nothing at all.
TEST_P(JackLinkRoomTest, AMessageGoesInOnlyWithItsHeader) {
  Start();
  const RoomCase& c = GetParam();
  gServer->ringRoom = c.room;
  EXPECT_EQ(link_->Send(kHello), c.taken);
  EXPECT_EQ(RingBytes(), c.taken ? kHeader + kHello.size() : 0u);
  for (int i = 0; i < 3; ++i) RunCycle(256);
  EXPECT_EQ(Messages(), c.taken ? std::vector<Bytes>{kHello} : std::vector<Bytes>{});
  EXPECT_EQ(link_->Delivered(), c.taken ? 1u : 0u);
  EXPECT_EQ(RingBytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Room, JackLinkRoomTest,
                         ::testing::Values(RoomCase{"HeaderAndMessage", kHeader + 15, true},
                                           RoomCase{"OneByteShort", kHeader + 14, false},
                                           RoomCase{"TheMessageButNoHeader", 15, false},
                                           RoomCase{"TheHeaderOnly", kHeader, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A ring that fills up exactly at a header's boundary takes no more, and
// takes the next message once the callback has emptied it; none is torn.
TEST_F(JackLinkTest, ARingFullAtAHeadersBoundaryTakesTheNextOnceEmptied) {
  Start();
  gServer->ringRoom = 3 * (kHeader + kHi.size());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(link_->Send(kHi)) << i;
  EXPECT_EQ(RingBytes(), gServer->ringRoom);
  EXPECT_FALSE(link_->Send(kHi));
  for (int i = 0; i < 30 && RingBytes() > 0; ++i) RunCycle(1024);
  EXPECT_TRUE(link_->Send(kHello));
  for (int i = 0; i < 30 && RingBytes() > 0; ++i) RunCycle(1024);
  EXPECT_EQ(Messages(), (std::vector<Bytes>{kHi, kHi, kHi, kHello}));
  EXPECT_EQ(link_->Delivered(), 4u);
}

// The callback finds a header whose message is not all there yet (the
// writer is between its two writes): it leaves it, and takes it whole once
// the rest has come.
TEST_F(JackLinkTest, AMessageHalfWrittenWaitsForItsRest) {
  Start();
  for (const std::size_t cut : {std::size_t{2}, kHeader, kHeader + 7, kHeader + kHello.size() - 1}) {
    SCOPED_TRACE("readable: " + std::to_string(cut));
    gServer->readable = cut;
    ASSERT_TRUE(link_->Send(kHello));
    for (int i = 0; i < 3; ++i) RunCycle(256);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(link_->Delivered(), 0u);
    gServer->readable = std::numeric_limits<std::size_t>::max();
    RunCycle(256);
    EXPECT_EQ(Messages(), std::vector<Bytes>{kHello});
    EXPECT_EQ(link_->Delivered(), 1u);
    // A link of its own for each cut.
    link_->Close();
    link_.reset();
    gServer = std::make_unique<FakeServer>();
    Start();
  }
}

// No room in the port's buffer: the message stays in the ring, is not
// counted, and goes out whole in the next cycle that has room, at its start.
TEST_F(JackLinkTest, APortBufferWithoutRoomKeepsTheMessageForTheNextCycle) {
  Start();
  gServer->reserveFails = true;
  ASSERT_TRUE(link_->Send(kHello));
  for (int i = 0; i < 3; ++i) RunCycle(256);
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(link_->Delivered(), 0u);
  EXPECT_EQ(RingBytes(), kHeader + kHello.size());
  gServer->reserveFails = false;
  const FrameTime cycle = gServer->cycleStart.load();
  RunCycle(256);
  const std::vector<PlacedEvent> events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].bytes, kHello);
  EXPECT_EQ(events[0].frame, cycle);
  EXPECT_EQ(link_->Delivered(), 1u);
}

class JackLinkPeriodTest : public JackLinkTest, public ::testing::WithParamInterface<std::uint32_t> {};

// Whatever the period, each message goes out one period after it was sent,
// the distances between them kept, and two sent at once a spacing apart.
TEST_P(JackLinkPeriodTest, EachMessageKeepsItsDistanceToTheOneBefore) {
  const std::uint32_t period = GetParam();
  Start();
  const FrameTime first = gServer->cycleStart.load() + 100;
  const std::vector<FrameTime> sentAt = {first, first + 1920, first + 3840, first + 9000, first + 9000};
  for (std::size_t i = 0; i < sentAt.size(); ++i) {
    RunUntil(sentAt[i], period);
    ASSERT_TRUE(link_->Send(i % 2 ? kHi : kHello)) << i;
  }
  for (int i = 0; i < 100 && RingBytes() > 0; ++i) RunCycle(period);
  const std::vector<PlacedEvent> events = Events();
  ASSERT_EQ(events.size(), sentAt.size());
  const std::vector<FrameTime> expected = {first + period, first + 1920 + period, first + 3840 + period,
                                           first + 9000 + period, first + 9000 + period + kSpacingFrames};
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE("message " + std::to_string(i + 1));
    EXPECT_EQ(events[i].frame, expected[i]);
    EXPECT_EQ(events[i].bytes, i % 2 ? kHi : kHello);
  }
  EXPECT_EQ(link_->Delivered(), sentAt.size());
}

INSTANTIATE_TEST_SUITE_P(Periods, JackLinkPeriodTest, ::testing::Values(256u, 1024u, 4096u));

// The server shuts down with messages waiting: the link refuses more at
// once, tells its owner, counts only what reached the port, and (for an
// output that does not follow the destination's return) opens no client.
TEST_F(JackLinkTest, AShutdownDuringASendCountsOnlyWhatReachedThePort) {
  OwnerWatch owner;
  Start();
  link_->SetOwner(owner.Handler());
  const FrameTime at = gServer->cycleStart.load() + 10;
  RunUntil(at, 256);
  ASSERT_TRUE(link_->Send(kHello));
  RunUntil(at + 1920, 256);
  ASSERT_TRUE(link_->Send(kHi));
  RunUntil(at + 3840, 256);
  ASSERT_TRUE(link_->Send(kHi));
  RunCycle(256);
  ASSERT_EQ(link_->Delivered(), 2u);

  gServer->shutdown(JackServerError, "killed", gServer->shutdownArg);
  EXPECT_FALSE(link_->Send(kHello));
  EXPECT_TRUE(owner.AwaitTold({true}));
  EXPECT_FALSE(link_->WaitUntilSent(100ms));
  EXPECT_EQ(link_->Delivered(), 2u);
  std::this_thread::sleep_for(1500ms);  // past the time a follower would try again
  EXPECT_EQ(gServer->opens.load(), 0);
}

// The shutdown callback runs like a signal handler: it returns at once even
// while the owner is being told something else and holds the link's locks.
TEST_F(JackLinkTest, TheShutdownCallbackWaitsForNoLock) {
  std::mutex release;
  std::condition_variable released;
  bool go = false;
  std::atomic<int> told{0};
  Start();
  link_->SetOwner([&](bool) {
    if (++told > 1) return;
    std::unique_lock lock(release);
    released.wait(lock, [&] { return go; });
  });
  // The connection goes: the owner is told on the notification thread, and
  // does not return for now.
  auto disconnected = std::async(std::launch::async, [] { gServer->connection(1, 2, 0, gServer->shutdownArg); });
  while (told.load() == 0) std::this_thread::sleep_for(1ms);
  auto shutdown =
      std::async(std::launch::async, [] { gServer->shutdown(JackServerError, "killed", gServer->shutdownArg); });
  EXPECT_EQ(shutdown.wait_for(1s), std::future_status::ready);
  EXPECT_FALSE(link_->Send(kHello));
  {
    std::lock_guard lock(release);
    go = true;
  }
  released.notify_all();
  disconnected.get();
  shutdown.get();
}

// An output that follows the destination's return opens a client again
// after the server shut down, once a second while none answers; the port
// is connected again, the messages left for the old server are dropped, and
// sending goes on through the new client.
TEST_F(JackLinkTest, AServerThatShutDownIsOpenedAgainAndTheDestinationFound) {
  OwnerWatch owner;
  Start({.spacing = 40ms, .followReturn = true});
  link_->SetOwner(owner.Handler());
  gServer->failOpens = 1;  // the first try finds no server
  gServer->destinationThere = false;
  gServer->now = gServer->cycleStart.load() + 10;
  ASSERT_TRUE(link_->Send(kHello));  // waits in the ring: no cycle runs it
  const auto shutAt = std::chrono::steady_clock::now();
  gServer->shutdown(JackServerError, "killed", gServer->shutdownArg);
  ASSERT_TRUE(owner.AwaitTold({true}));
  // The keeper opens and starts the second client itself; the test plays
  // its cycles.
  while (gServer->activations.load() < 2 && std::chrono::steady_clock::now() - shutAt < 5s)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(gServer->activations.load(), 2);
  EXPECT_EQ(gServer->opens.load(), 2);
  EXPECT_EQ(gServer->activated.load(), Client(2));
  EXPECT_GE(std::chrono::steady_clock::now() - shutAt, 1900ms);  // a second apart
  EXPECT_EQ(gServer->closes.load(), 1);                          // the client of the server that went
  EXPECT_EQ(RingBytes(), 0u);                                    // its message is not sent to the new one
  EXPECT_FALSE(link_->Send(kHi));                                // the destination is not there yet

  gServer->destinationThere = true;
  // The destination's port appears on the new server.
  JackLink::Registration(7, 1, gServer->processArg);
  EXPECT_TRUE(owner.AwaitTold({true, false}, [] { RunCycle(256); }));
  ASSERT_TRUE(link_->Send(kHi));
  for (int i = 0; i < 3; ++i) RunCycle(256);
  EXPECT_EQ(Messages(), std::vector<Bytes>{kHi});
}

}  // namespace
}  // namespace glowpad::midi
