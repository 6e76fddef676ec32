// SPDX-License-Identifier: MIT
#include "console/sound/windows/wave_output.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace glowpad {

namespace {

// Samples per buffer (25 ms), and buffers queued at the device at once.
constexpr std::size_t kBufferFrames = kWaveSampleRate / 40;
constexpr std::size_t kQueuedBuffers = 4;
// A full queue is waited on in steps; a device that finishes nothing for a
// second has failed.
constexpr DWORD kWaitStepMilliseconds = 100;
constexpr int kStalledSteps = 10;
// How long stopping waits for the device to give back every buffer.
constexpr auto kReturnLimit = std::chrono::seconds(2);

WAVEFORMATEX MonoPcm16() {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = kWaveSampleRate;
  format.wBitsPerSample = 16;
  // One 16-bit channel takes 2 bytes a sample, hence 48000 * 2 = 96000 bytes a second below.
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = kWaveSampleRate * 2;
  return format;
}

// The opened device and the buffers it holds.
class Device final : public SampleDevice {
 public:
  explicit Device(const WaveApi& api) : api_(api), done_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~Device() override {
    Close();
    // A device that kept buffers may still write to them and set the event.
    if (!leftBehind_) CloseHandle(done_);
  }
  bool IsOpen() const override { return device_ != nullptr; }
  unsigned Rate() const override { return kWaveSampleRate; }
  std::size_t ChunkFrames() const override { return kBufferFrames; }

  bool Open() override {
    const WAVEFORMATEX format = MonoPcm16();
    if (api_.open(&device_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(done_), 0, CALLBACK_EVENT) !=
        MMSYSERR_NOERROR) {
      device_ = nullptr;
      return false;
    }
    writtenUntil_ = Clock::now();
    return true;
  }

  WriteResult Write(std::span<const std::int16_t> samples, const std::function<bool()>& interrupted) override {
    int stalls = 0;
    for (Reap(); buffers_.size() >= kQueuedBuffers; Reap()) {
      if (interrupted()) return WriteResult::kInterrupted;
      if (WaitForSingleObject(done_, kWaitStepMilliseconds) == WAIT_TIMEOUT && ++stalls >= kStalledSteps) {
        return WriteResult::kFailed;
      }
    }
    auto buffer = std::make_unique<Buffer>();
    buffer->samples.assign(samples.begin(), samples.end());
    WAVEHDR& header = buffer->header;
    header.lpData = reinterpret_cast<LPSTR>(buffer->samples.data());
    header.dwBufferLength = static_cast<DWORD>(buffer->samples.size() * sizeof(std::int16_t));
    if (api_.prepareHeader(device_, &header, sizeof header) != MMSYSERR_NOERROR) return WriteResult::kFailed;
    if (api_.write(device_, &header, sizeof header) != MMSYSERR_NOERROR) {
      api_.unprepareHeader(device_, &header, sizeof header);
      return WriteResult::kFailed;
    }
    writtenUntil_ = std::max(writtenUntil_, Clock::now()) + FramesDuration(buffer->samples.size(), kWaveSampleRate);
    buffers_.push_back(std::move(buffer));
    return WriteResult::kWritten;
  }

  // Counted from the writes.
  Clock::time_point PlayedOutAt() override { return writtenUntil_; }

  // Every buffer comes back done after a reset, some drivers' only later,
  // from a thread of their own: they are waited for, for a while.
  void Drop() override {
    if (!device_) return;
    api_.reset(device_);
    const auto deadline = Clock::now() + kReturnLimit;
    for (Reap(); !buffers_.empty() && Clock::now() < deadline; Reap()) {
      WaitForSingleObject(done_, kWaitStepMilliseconds);
    }
    writtenUntil_ = Clock::now();
  }

  // A device that still holds buffers after Drop, or refuses to close, is
  // left open with its buffers allocated rather than freed under it.
  void Close() override {
    if (!device_) return;
    Drop();
    if (buffers_.empty() && api_.close(device_) == MMSYSERR_NOERROR) {
      device_ = nullptr;
      return;
    }
    for (std::unique_ptr<Buffer>& buffer : buffers_) (void)buffer.release();
    buffers_.clear();
    leftBehind_ = true;
    device_ = nullptr;
  }

 private:
  struct Buffer {
    WAVEHDR header{};
    std::vector<std::int16_t> samples;
  };

  // Unprepares, in order, the buffers the device has played. The device
  // sets the flag on a thread of its own.
  void Reap() {
    while (!buffers_.empty() && (std::atomic_ref<DWORD>(buffers_.front()->header.dwFlags).load() & WHDR_DONE) != 0 &&
           api_.unprepareHeader(device_, &buffers_.front()->header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR) {
      buffers_.pop_front();
    }
  }

  const WaveApi api_;
  HWAVEOUT device_ = nullptr;
  HANDLE done_;              // set by the device whenever a buffer is done
  bool leftBehind_ = false;  // a device was left open with buffers it kept, and the event
  std::deque<std::unique_ptr<Buffer>> buffers_;
  Clock::time_point writtenUntil_{};
};

}  // namespace

WaveOutput::WaveOutput(FallbackFactory makeFallback, RunOnProgramThread runOnProgramThread, WaveApi api)
    : SampleOutput(std::make_unique<Device>(api), std::move(makeFallback), std::move(runOnProgramThread)) {}

}  // namespace glowpad
