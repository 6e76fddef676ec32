// SPDX-License-Identifier: MIT
// The JACK input's --thru on a stand-in server: the test runs each process
// cycle itself, with the events of the input port's buffer it chooses.
// Covered: an event goes out on the thru port in the cycle it came in, at
// its own offset, and to the monitor as well; a burst of SysEx is spread
// over later cycles; what comes while the destination is gone is held (and
// said to be), then forwarded in order; a thru port buffer without room
// keeps the event for the next cycle. The real server is in tests/jack.
#include "midi/jack/jack_input.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "midi/frame_placer.h"
#include "midi/jack/jack_api.h"

namespace glowpad::midi {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kFrames = 256;

struct Incoming {
  std::uint32_t offset;
  Bytes bytes;
};

struct Placed {
  FrameTime frame;
  Bytes bytes;
};

struct FakeServer {
  std::deque<char> ring;           // what the monitor reads
  std::vector<Incoming> incoming;  // the input port's buffer this cycle
  std::vector<Placed> placed;      // what went out on the thru port
  int reserveRoom = 1 << 30;       // events the thru buffer takes this cycle
  std::atomic<FrameTime> cycleStart{480000};
  std::atomic<JackProcessCallback> process{nullptr};
  JackPortConnectCallback connection = nullptr;
  void* arg = nullptr;
};
std::unique_ptr<FakeServer> gFake;

char gClient, gInPort, gThruPort, gDestination, gInBuffer, gThruBuffer, gRing;

void RunCycle() {
  if (!gFake->process.load()) return;  // not set yet
  gFake->process.load()(kFrames, gFake->arg);
  gFake->cycleStart += kFrames;
  gFake->incoming.clear();
}

jack_client_t* FakeOpen(const char*, jack_options_t, jack_status_t*, ...) {
  return reinterpret_cast<jack_client_t*>(&gClient);
}

JackApi FakeApi() {
  JackApi api;
  api.client_open = &FakeOpen;
  api.client_close = [](jack_client_t*) { return 0; };
  api.activate = [](jack_client_t*) { return 0; };
  api.deactivate = [](jack_client_t*) { return 0; };
  api.set_process_callback = [](jack_client_t*, JackProcessCallback callback, void* arg) {
    gFake->arg = arg;
    gFake->process = callback;
    return 0;
  };
  api.set_port_connect_callback = [](jack_client_t*, JackPortConnectCallback callback, void*) {
    gFake->connection = callback;
    return 0;
  };
  api.set_port_registration_callback = [](jack_client_t*, JackPortRegistrationCallback, void*) { return 0; };
  api.on_info_shutdown = [](jack_client_t*, JackInfoShutdownCallback, void*) {};
  api.port_register = [](jack_client_t*, const char*, const char*, unsigned long flags, unsigned long) {
    return reinterpret_cast<jack_port_t*>(flags & JackPortIsInput ? &gInPort : &gThruPort);
  };
  api.port_name = [](const jack_port_t* port) {
    return port == reinterpret_cast<const jack_port_t*>(&gInPort) ? "glowpad-monitor:display" : "glowpad-monitor:thru";
  };
  api.port_by_id = [](jack_client_t*, jack_port_id_t id) {
    return reinterpret_cast<jack_port_t*>(id == 1 ? &gThruPort : &gDestination);
  };
  api.port_by_name = [](jack_client_t*, const char*) { return reinterpret_cast<jack_port_t*>(&gDestination); };
  api.get_ports = [](jack_client_t*, const char*, const char*, unsigned long) {
    static const char* ports[] = {"synth:in", nullptr};
    return ports;
  };
  api.free = [](void*) {};
  api.connect = [](jack_client_t*, const char*, const char*) { return 0; };
  api.get_sample_rate = [](jack_client_t*) { return kRate; };
  api.frame_time = [](const jack_client_t*) { return gFake->cycleStart.load(); };
  api.last_frame_time = [](const jack_client_t*) { return gFake->cycleStart.load(); };
  api.port_get_buffer = [](jack_port_t* port, jack_nframes_t) {
    return static_cast<void*>(port == reinterpret_cast<jack_port_t*>(&gInPort) ? &gInBuffer : &gThruBuffer);
  };
  api.midi_get_event_count = [](void*) { return static_cast<std::uint32_t>(gFake->incoming.size()); };
  api.midi_event_get = [](jack_midi_event_t* event, void*, std::uint32_t index) {
    Incoming& in = gFake->incoming[index];
    *event = {in.offset, in.bytes.size(), in.bytes.data()};
    return 0;
  };
  api.midi_clear_buffer = [](void*) {};
  api.midi_event_reserve = [](void* buffer, jack_nframes_t offset, std::size_t size) -> jack_midi_data_t* {
    EXPECT_EQ(buffer, &gThruBuffer);
    EXPECT_LT(offset, kFrames);
    if (gFake->reserveRoom == 0) return nullptr;
    --gFake->reserveRoom;
    gFake->placed.push_back({gFake->cycleStart + offset, Bytes(size)});
    return gFake->placed.back().bytes.data();
  };
  api.ringbuffer_create = [](std::size_t) { return reinterpret_cast<jack_ringbuffer_t*>(&gRing); };
  api.ringbuffer_free = [](jack_ringbuffer_t*) {};
  api.ringbuffer_write_space = [](const jack_ringbuffer_t*) { return std::size_t{1} << 20; };
  api.ringbuffer_write = [](jack_ringbuffer_t*, const char* from, std::size_t count) {
    gFake->ring.insert(gFake->ring.end(), from, from + count);
    return count;
  };
  api.ringbuffer_read_space = [](const jack_ringbuffer_t*) { return gFake->ring.size(); };
  api.ringbuffer_peek = [](jack_ringbuffer_t*, char* to, std::size_t count) {
    const std::size_t n = std::min(count, gFake->ring.size());
    std::copy_n(gFake->ring.begin(), n, to);
    return n;
  };
  api.ringbuffer_read = [](jack_ringbuffer_t*, char* to, std::size_t count) {
    const std::size_t n = std::min(count, gFake->ring.size());
    std::copy_n(gFake->ring.begin(), n, to);
    gFake->ring.erase(gFake->ring.begin(), gFake->ring.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
  };
  api.ringbuffer_read_advance = [](jack_ringbuffer_t*, std::size_t count) {
    gFake->ring.erase(gFake->ring.begin(), gFake->ring.begin() + static_cast<std::ptrdiff_t>(count));
  };
  return api;
}

Bytes Sysex(std::uint8_t letter) { return {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, letter, 0x00, 0xF7}; }
Bytes Note(std::uint8_t key) { return {0x90, key, 0x40}; }

class JackInputThruTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gFake = std::make_unique<FakeServer>();
    api_ = FakeApi();
    const InputThru thru{"jack:synth", std::chrono::milliseconds(40)};
    PortError error;
    // The server runs periods while the input opens: it waits for the
    // connection to be in the graph.
    std::atomic<bool> opened{false};
    std::thread periods([&] {
      while (!opened.load()) {
        RunCycle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    input_ = OpenJackInputOn(api_, "", &thru, &error);
    opened.store(true);
    periods.join();
    ASSERT_TRUE(input_) << error.text;
    gFake->placed.clear();
  }
  void TearDown() override {
    input_.reset();
    gFake.reset();
  }
  std::vector<Bytes> Heard() {
    std::vector<InputPiece> pieces;
    input_->Take(pieces);
    std::vector<Bytes> heard;
    for (InputPiece& piece : pieces) heard.push_back(std::move(piece.bytes));
    return heard;
  }

  JackApi api_;
  std::unique_ptr<MidiInput> input_;
};

TEST_F(JackInputThruTest, AnEventGoesOutInTheCycleItCameInAtItsOffsetAndToTheMonitor) {
  EXPECT_TRUE(input_->Thru().forwarding);
  EXPECT_EQ(input_->Thru().name, "synth:in");
  const FrameTime start = gFake->cycleStart;
  // Each after the cable time of the one before (a note 47 frames, the SysEx 169).
  gFake->incoming = {{10, Note(60)}, {60, Sysex('A')}, {240, Note(62)}};
  RunCycle();
  ASSERT_EQ(gFake->placed.size(), 3u);
  EXPECT_EQ(gFake->placed[0].frame, start + 10);
  EXPECT_EQ(gFake->placed[0].bytes, Note(60));
  EXPECT_EQ(gFake->placed[1].frame, start + 60);
  EXPECT_EQ(gFake->placed[1].bytes, Sysex('A'));
  EXPECT_EQ(gFake->placed[2].frame, start + 240);
  EXPECT_EQ(Heard(), (std::vector<Bytes>{Note(60), Sysex('A'), Note(62)}));
  EXPECT_EQ(input_->Thru().heldBytes, 0u);
}

TEST_F(JackInputThruTest, ABurstOfSysexIsSpreadAndWhatFollowsWaitsBehindIt) {
  gFake->incoming = {{0, Sysex('A')}, {1, Sysex('B')}, {2, Note(60)}};
  RunCycle();
  ASSERT_EQ(gFake->placed.size(), 1u);
  EXPECT_GT(input_->Thru().heldBytes, 0u);
  // 40 ms at 48 kHz and 256 frames a cycle: the second goes 8 cycles on.
  for (int i = 0; i < 10; ++i) RunCycle();
  ASSERT_EQ(gFake->placed.size(), 3u);
  EXPECT_EQ(gFake->placed[1].bytes, Sysex('B'));
  EXPECT_GE(gFake->placed[1].frame - gFake->placed[0].frame, 1920u);
  EXPECT_EQ(gFake->placed[2].bytes, Note(60));
  EXPECT_EQ(input_->Thru().heldBytes, 0u);
}

TEST_F(JackInputThruTest, WhatComesWhileTheDestinationIsGoneIsHeldAndSaid) {
  gFake->connection(1, 2, 0, gFake->arg);  // the connection to synth:in went
  EXPECT_TRUE(input_->Thru().lost);
  gFake->incoming = {{5, Note(60)}, {6, Note(61)}};
  RunCycle();
  RunCycle();
  EXPECT_TRUE(gFake->placed.empty());
  EXPECT_EQ(input_->Thru().heldBytes, 2 * (8 + 3u));
  EXPECT_EQ(Heard(), (std::vector<Bytes>{Note(60), Note(61)}));  // the monitor hears it all the same
}

TEST_F(JackInputThruTest, AThruBufferWithoutRoomKeepsTheEventForTheNextCycle) {
  gFake->reserveRoom = 1;
  gFake->incoming = {{5, Note(60)}, {6, Note(61)}, {7, Note(62)}};
  RunCycle();
  ASSERT_EQ(gFake->placed.size(), 1u);
  gFake->reserveRoom = 10;
  RunCycle();
  ASSERT_EQ(gFake->placed.size(), 3u);
  EXPECT_EQ(gFake->placed[1].bytes, Note(61));
  EXPECT_EQ(gFake->placed[2].bytes, Note(62));
}

}  // namespace
}  // namespace glowpad::midi
