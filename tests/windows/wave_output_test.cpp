// SPDX-License-Identifier: MIT
// The waveOut tone output on a stand-in device (wine has no wave device here):
// the format, the square waves back to back as on ALSA, Silence, closing after
// a burst, a device that gives buffers back only later; and for real, the fallback when no wave device opens.
#include "console/sound/windows/wave_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "console/sound/square_wave.h"
#include "console/tone_queue.h"

namespace glowpad {
namespace {

// One fake device for the process, reset by each test; the output's thread
// and the test both use it.
struct FakeDevice {
  std::mutex mutex;
  bool opens = true;
  bool plays = true;  // buffers are done as soon as they are written
  // Reset returns at once and a thread of the device's gives the buffers
  // back this much later.
  std::chrono::milliseconds resetReturnsAfter{0};
  std::thread lateReturn;
  int closeRefused = 0;
  int unpreparedTooEarly = 0;
  WAVEFORMATEX format{};
  HANDLE event = nullptr;
  int openCount = 0;
  int closeCount = 0;
  int resetCount = 0;
  int buffersWritten = 0;
  std::vector<std::int16_t> samples;
  std::vector<WAVEHDR*> held;
};
FakeDevice gDevice;
HWAVEOUT const kHandle = reinterpret_cast<HWAVEOUT>(0x4321);

MMRESULT WINAPI FakeOpen(LPHWAVEOUT device, UINT, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR, DWORD flags) {
  std::lock_guard lock(gDevice.mutex);
  if (!gDevice.opens) return MMSYSERR_NODRIVER;
  EXPECT_EQ(flags, static_cast<DWORD>(CALLBACK_EVENT));
  gDevice.format = *format;
  gDevice.event = reinterpret_cast<HANDLE>(callback);
  ++gDevice.openCount;
  *device = kHandle;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeClose(HWAVEOUT) {
  std::lock_guard lock(gDevice.mutex);
  // As WinMM: no closing while the device holds buffers.
  if (!gDevice.held.empty()) {
    ++gDevice.closeRefused;
    return WAVERR_STILLPLAYING;
  }
  ++gDevice.closeCount;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakePrepare(HWAVEOUT, LPWAVEHDR header, UINT) {
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeUnprepare(HWAVEOUT, LPWAVEHDR header, UINT) {
  std::lock_guard lock(gDevice.mutex);
  if (!(header->dwFlags & WHDR_DONE)) {
    ++gDevice.unpreparedTooEarly;
    return WAVERR_STILLPLAYING;
  }
  header->dwFlags &= ~static_cast<DWORD>(WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeWrite(HWAVEOUT, LPWAVEHDR header, UINT) {
  std::lock_guard lock(gDevice.mutex);
  const auto* samples = reinterpret_cast<const std::int16_t*>(header->lpData);
  gDevice.samples.insert(gDevice.samples.end(), samples, samples + header->dwBufferLength / 2);
  ++gDevice.buffersWritten;
  if (gDevice.plays) {
    header->dwFlags |= WHDR_DONE;
    SetEvent(gDevice.event);
  } else {
    gDevice.held.push_back(header);
  }
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeReset(HWAVEOUT) {
  std::lock_guard lock(gDevice.mutex);
  ++gDevice.resetCount;
  const auto giveBack = [] {
    for (WAVEHDR* header : gDevice.held) header->dwFlags |= WHDR_DONE;
    gDevice.held.clear();
    SetEvent(gDevice.event);
  };
  if (gDevice.resetReturnsAfter.count() == 0) {
    giveBack();
  } else if (!gDevice.held.empty()) {
    if (gDevice.lateReturn.joinable()) gDevice.lateReturn.join();
    gDevice.lateReturn = std::thread([giveBack] {
      std::this_thread::sleep_for(gDevice.resetReturnsAfter);
      std::lock_guard lock(gDevice.mutex);
      giveBack();
    });
  }
  return MMSYSERR_NOERROR;
}

WaveApi FakeApi() {
  WaveApi api;
  api.open = FakeOpen;
  api.close = FakeClose;
  api.prepareHeader = FakePrepare;
  api.unprepareHeader = FakeUnprepare;
  api.write = FakeWrite;
  api.reset = FakeReset;
  return api;
}

// Records the tones the fallback gets.
class RecordingSound : public SoundOutput {
 public:
  explicit RecordingSound(std::vector<int>* frequencies) : frequencies_(frequencies) {}
  void Queue(const ScheduledTone& tone) override { frequencies_->push_back(tone.frequency); }
  void Silence() override {}

 private:
  std::vector<int>* frequencies_;
};

ScheduledTone Tone(int frequency, double start, double ticks) {
  return ScheduledTone{frequency, start, start + ticks / kClockTicksPerSecond, start == 0.0};
}

// Polls `done` for up to 10 s: the output's thread works on its own time.
template <typename Done>
bool Eventually(Done done) {
  for (int i = 0; i < 1000; ++i) {
    {
      std::lock_guard lock(gDevice.mutex);
      if (done()) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class WaveOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (gDevice.lateReturn.joinable()) gDevice.lateReturn.join();
    std::lock_guard lock(gDevice.mutex);
    gDevice.resetReturnsAfter = std::chrono::milliseconds(0);
    gDevice.closeRefused = gDevice.unpreparedTooEarly = 0;
    gDevice.opens = true;
    gDevice.plays = true;
    gDevice.openCount = gDevice.closeCount = gDevice.resetCount = gDevice.buffersWritten = 0;
    gDevice.samples.clear();
    gDevice.held.clear();
  }
  void TearDown() override {
    if (gDevice.lateReturn.joinable()) gDevice.lateReturn.join();
  }
  std::unique_ptr<WaveOutput> MakeOutput() {
    return std::make_unique<WaveOutput>([this] { return std::make_unique<RecordingSound>(&fallbackTones_); },
                                        RunOnProgramThread{}, FakeApi());
  }
  std::vector<int> fallbackTones_;
};

TEST_F(WaveOutputTest, TonesAreTheAlsaSquareWavesBackToBackThenTheDeviceCloses) {
  std::unique_ptr<WaveOutput> output = MakeOutput();
  ASSERT_TRUE(output->AwaitOpen());
  output->Queue(Tone(1000, 0.0, 0.1));
  output->Queue(Tone(800, 0.1 / kClockTicksPerSecond, 0.3));

  const std::uint64_t first = ToneSampleCount(0.1 / kClockTicksPerSecond, kWaveSampleRate);
  const std::uint64_t second = ToneSampleCount(0.3 / kClockTicksPerSecond, kWaveSampleRate);
  ASSERT_TRUE(Eventually([&] { return gDevice.samples.size() >= first + second && gDevice.closeCount == 1; }));
  EXPECT_EQ(gDevice.format.nSamplesPerSec, kWaveSampleRate);
  EXPECT_EQ(gDevice.format.nChannels, 1);
  EXPECT_EQ(gDevice.format.wBitsPerSample, 16);

  std::vector<std::int16_t> expected;
  const SquareWave high{1000, kWaveSampleRate, 6000, 1};
  for (std::uint64_t i = 0; i < first; ++i) expected.push_back(high.Sample(i));
  const SquareWave low{800, kWaveSampleRate, 6000, high.NextFirstSign(first)};
  for (std::uint64_t i = 0; i < second; ++i) expected.push_back(low.Sample(i));
  EXPECT_EQ(gDevice.samples, expected);
  EXPECT_TRUE(fallbackTones_.empty());

  // The next burst opens the device again.
  output->Queue(Tone(300, 10.0, 0.2));
  ASSERT_TRUE(Eventually([&] { return gDevice.openCount == 2 && gDevice.closeCount == 2; }));
}

TEST_F(WaveOutputTest, SilenceStopsWhatThDeviceHoldsAndTheRestOfTheTone) {
  {
    std::lock_guard lock(gDevice.mutex);
    gDevice.plays = false;  // the device keeps what it is given until reset
  }
  std::unique_ptr<WaveOutput> output = MakeOutput();
  ASSERT_TRUE(output->AwaitOpen());
  output->Queue(Tone(440, 0.0, 36.4));  // two seconds
  ASSERT_TRUE(Eventually([&] { return gDevice.buffersWritten == 4; })) << "a queue of four buffers";
  output->Silence();
  ASSERT_TRUE(Eventually([&] { return gDevice.resetCount >= 1 && gDevice.closeCount == 1; }));
  std::lock_guard lock(gDevice.mutex);
  EXPECT_EQ(gDevice.buffersWritten, 4) << "nothing more of the silenced tone";
}

// A device that gives the buffers back on its own thread some time after the
// reset: Silence waits for them before it unprepares them and closes.
TEST_F(WaveOutputTest, SilenceWaitsForADeviceThatReturnsBuffersLater) {
  {
    std::lock_guard lock(gDevice.mutex);
    gDevice.plays = false;
    gDevice.resetReturnsAfter = std::chrono::milliseconds(200);
  }
  std::unique_ptr<WaveOutput> output = MakeOutput();
  ASSERT_TRUE(output->AwaitOpen());
  output->Queue(Tone(440, 0.0, 36.4));
  ASSERT_TRUE(Eventually([&] { return gDevice.buffersWritten == 4; }));
  output->Silence();
  ASSERT_TRUE(Eventually([&] { return gDevice.closeCount == 1 || gDevice.closeRefused > 0; }));
  std::lock_guard lock(gDevice.mutex);
  EXPECT_EQ(gDevice.closeRefused, 0) << "closed while the device still held buffers";
  EXPECT_EQ(gDevice.unpreparedTooEarly, 0) << "unprepared a buffer the device held";
  EXPECT_EQ(gDevice.closeCount, 1);
}

TEST_F(WaveOutputTest, NoDeviceSendsTheTonesToTheFallbackInCallOrder) {
  {
    std::lock_guard lock(gDevice.mutex);
    gDevice.opens = false;
  }
  std::unique_ptr<WaveOutput> output = MakeOutput();
  output->Queue(Tone(1000, 0.0, 0.1));
  EXPECT_FALSE(output->AwaitOpen());
  output->Queue(Tone(800, 0.0, 0.3));
  EXPECT_EQ(fallbackTones_, (std::vector<int>{1000, 800}));
}

// For real: wine here has no wave device, so the tones ring the bell.
TEST(WaveOutputOnThisMachine, WithoutAWaveDeviceTheFallbackSounds) {
  std::vector<int> fallbackTones;
  std::vector<std::function<void()>> posted;
  std::mutex postedMutex;
  WaveOutput output([&] { return std::make_unique<RecordingSound>(&fallbackTones); },
                    [&](std::function<void()> work) {
                      std::lock_guard lock(postedMutex);
                      posted.push_back(std::move(work));
                    });
  output.Queue(Tone(1000, 0.0, 0.1));
  if (output.AwaitOpen()) GTEST_SKIP() << "this machine has a wave device";
  // The tone that waited for the device is handed over on the program's thread.
  std::vector<std::function<void()>> work;
  {
    std::lock_guard lock(postedMutex);
    work.swap(posted);
  }
  for (const auto& run : work) run();
  output.Queue(Tone(800, 0.0, 0.3));
  EXPECT_EQ(fallbackTones, (std::vector<int>{1000, 800}));
}

}  // namespace
}  // namespace glowpad
