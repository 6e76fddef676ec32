// SPDX-License-Identifier: MIT
// --thru's forwarder against an output whose buffer stays full for a while:
// nothing is given up, nothing reordered, and the input side waits once the
// bytes held reach the bound.
#include "cli/thru_forwarder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace glowpad::cli {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Refuses every message (a full buffer) until released, then keeps them.
class StalledOutput final : public midi::MidiOutput {
 public:
  StalledOutput(std::vector<sysex::Bytes>& kept, Clock::time_point until)
      : MidiOutput("stalled"), kept_(kept), until_(until) {}
  bool Send(std::span<const std::uint8_t> message) override {
    if (!released_.load() && Clock::now() < until_) return false;
    kept_.emplace_back(message.begin(), message.end());
    return true;
  }
  void Release() { released_.store(true); }

 private:
  std::vector<sysex::Bytes>& kept_;
  Clock::time_point until_;
  std::atomic<bool> released_{false};
};

// A SysEx message of `size` bytes that carries its number.
sysex::Bytes Numbered(std::size_t number, std::size_t size) {
  sysex::Bytes bytes(size, 0);
  bytes.front() = 0xF0;
  bytes[1] = static_cast<std::uint8_t>(number & 0x7F);
  bytes[2] = static_cast<std::uint8_t>((number >> 7) & 0x7F);
  bytes.back() = 0xF7;
  return bytes;
}

TEST(ThruForwarderTest, AnOutputFullForLongerThanASecondStillGetsEveryEventInOrder) {
  std::vector<sysex::Bytes> kept;
  const std::vector<sysex::Bytes> events = {Numbered(1, 12), {0x90, 60, 100}, Numbered(2, 12), {0x80, 60, 0}};
  {
    auto output = std::make_unique<StalledOutput>(kept, Clock::now() + 1500ms);
    ThruForwarder forwarder(std::move(output), 0us);
    for (const sysex::Bytes& event : events) forwarder.Forward(event);
  }
  EXPECT_EQ(kept, events);
}

TEST(ThruForwarderTest, TheInputWaitsOnceTheBytesHeldReachTheBound) {
  constexpr std::size_t kSize = 1024, kCount = 2 * monitor::kThruBoundBytes / kSize;
  std::vector<sysex::Bytes> kept;
  std::atomic<std::size_t> forwarded{0};
  {
    auto owned = std::make_unique<StalledOutput>(kept, Clock::time_point::max());
    StalledOutput& output = *owned;
    ThruForwarder forwarder(std::move(owned), 0us);
    std::thread input([&] {
      for (std::size_t i = 0; i < kCount; ++i) {
        forwarder.Forward(Numbered(i, kSize));
        forwarded.fetch_add(1);
      }
    });
    std::this_thread::sleep_for(1500ms);
    // What is held, the message being offered to the output included, is at most the bound.
    EXPECT_EQ(forwarded.load(), monitor::kThruBoundBytes / kSize);
    output.Release();
    input.join();
  }
  ASSERT_EQ(kept.size(), kCount);
  for (std::size_t i = 0; i < kCount; ++i) ASSERT_EQ(kept[i], Numbered(i, kSize)) << i;
}

}  // namespace
}  // namespace glowpad::cli
