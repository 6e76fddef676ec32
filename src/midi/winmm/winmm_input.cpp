// SPDX-License-Identifier: MIT
#include "midi/winmm/winmm_input.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>

#include "midi/winmm/winmm_port_table.h"
#include "system/windows/wide_text.h"

namespace glowpad::midi {

namespace {

// The bound of what waits to be taken: 1 MiB (a power of two).
constexpr std::size_t kRingBytes = 1024 * 1024;
// How long closing waits for the driver to give back its buffers.
constexpr DWORD kCloseWaitMilliseconds = 2000;
// How long taking a device again waits for its old handle's buffers: the
// monitor's loop waits meanwhile.
constexpr DWORD kReopenCloseWaitMilliseconds = 100;
// How often a device that is gone is looked for again.
constexpr std::chrono::seconds kLookAgainEvery{1};

// A driver gone: unplugged, or its service ended.
bool DeviceGone(MMRESULT result) {
  return result == MMSYSERR_NODRIVER || result == MMSYSERR_INVALHANDLE || result == MMSYSERR_BADDEVICEID;
}

// The length of a short message from its status byte.
std::size_t ShortLength(std::uint8_t status) {
  if (status < 0x80) return 0;
  if (status < 0xC0 || (status >= 0xE0 && status < 0xF0)) return 3;
  if (status < 0xE0) return 2;
  if (status == 0xF1 || status == 0xF3) return 2;
  if (status == 0xF2) return 3;
  if (status == 0xF0 || status == 0xF7) return 0;
  return 1;
}

// Bytes from the driver's callback (one writer) to the monitor (one
// reader), each record a length and a time before its bytes.
class ByteRing {
 public:
  bool Write(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t at) {
    const std::size_t read = read_.load(std::memory_order_acquire);
    const std::size_t write = write_.load(std::memory_order_relaxed);
    const std::size_t needed = 2 * sizeof(std::uint32_t) + length;
    if (kRingBytes - (write - read) < needed) return false;
    std::size_t at_ = write;
    Put(at_, reinterpret_cast<const std::uint8_t*>(&length), sizeof length);
    Put(at_, reinterpret_cast<const std::uint8_t*>(&at), sizeof at);
    Put(at_, bytes, length);
    write_.store(at_, std::memory_order_release);
    return true;
  }

  void TakeAll(std::vector<InputPiece>& out) {
    std::size_t read = read_.load(std::memory_order_relaxed);
    const std::size_t write = write_.load(std::memory_order_acquire);
    while (read != write) {
      std::uint32_t length = 0;
      std::uint32_t at = 0;
      Get(read, reinterpret_cast<std::uint8_t*>(&length), sizeof length);
      Get(read, reinterpret_cast<std::uint8_t*>(&at), sizeof at);
      InputPiece piece;
      piece.at = std::chrono::milliseconds(at);
      piece.bytes.resize(length);
      Get(read, piece.bytes.data(), length);
      out.push_back(std::move(piece));
    }
    read_.store(read, std::memory_order_release);
  }

 private:
  void Put(std::size_t& position, const std::uint8_t* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) data_[(position + i) % kRingBytes] = bytes[i];
    position += length;
  }
  void Get(std::size_t& position, std::uint8_t* bytes, std::size_t length) const {
    for (std::size_t i = 0; i < length; ++i) bytes[i] = data_[(position + i) % kRingBytes];
    position += length;
  }

  std::vector<std::uint8_t> data_ = std::vector<std::uint8_t>(kRingBytes);
  std::atomic<std::size_t> read_{0};
  std::atomic<std::size_t> write_{0};
};

// What the driver's callback may touch, with the long buffers. It lives
// apart from the input so that, when a driver keeps buffers past closing, it
// can be left behind for the driver's late calls instead of being freed under
// them.
struct CallbackState {
  struct Buffer {
    MIDIHDR header{};
    std::array<std::uint8_t, kWinmmInputBufferBytes> bytes{};
    std::atomic<bool> returned{false};  // handed back and copied, to be added again
  };
  HANDLE arrived = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::atomic<bool> closing{false};
  std::atomic<bool> gone{false};
  std::atomic<std::uint64_t> dropped{0};
  ByteRing ring;
  std::array<Buffer, kWinmmInputBuffers> buffers;
  ~CallbackState() { CloseHandle(arrived); }
};

class WinmmInput final : public MidiInput {
 public:
  WinmmInput(const WinmmInApi& api, std::string name)
      : MidiInput(std::move(name)),
        api_(api),
        state_(std::make_unique<CallbackState>()),
        opened_(std::chrono::steady_clock::now()) {}

  ~WinmmInput() override {
    if (device_ != nullptr && !CloseDevice()) {
      // The driver still holds buffers: it may write to them and call back
      // later, so they and the callback's state stay allocated.
      (void)state_.release();
    }
  }

  bool Open(unsigned id, std::string* error, DWORD closeWaitMilliseconds = kCloseWaitMilliseconds) {
    id_ = id;
    MMRESULT result = api_.open(&device_, id, reinterpret_cast<DWORD_PTR>(&OnDeviceEvent),
                                reinterpret_cast<DWORD_PTR>(state_.get()), CALLBACK_FUNCTION);
    if (result != MMSYSERR_NOERROR) {
      device_ = nullptr;
      *error = "cannot open MIDI input " + where() + " (" + ResultText(result) + ")";
      return false;
    }
    for (CallbackState::Buffer& buffer : state_->buffers) {
      buffer.header.lpData = reinterpret_cast<LPSTR>(buffer.bytes.data());
      buffer.header.dwBufferLength = static_cast<DWORD>(buffer.bytes.size());
      buffer.header.dwUser = reinterpret_cast<DWORD_PTR>(&buffer);
      result = api_.prepareHeader(device_, &buffer.header, sizeof(MIDIHDR));
      if (result != MMSYSERR_NOERROR) break;
      ++prepared_;
      result = api_.addBuffer(device_, &buffer.header, sizeof(MIDIHDR));
      if (result != MMSYSERR_NOERROR) break;
      ++added_;
    }
    if (result == MMSYSERR_NOERROR) result = api_.start(device_);
    if (result != MMSYSERR_NOERROR) {
      *error = "cannot start MIDI input " + where() + " (" + ResultText(result) + ")";
      if (!CloseDevice(closeWaitMilliseconds)) (void)state_.release();
      device_ = nullptr;
      if (!state_) state_ = std::make_unique<CallbackState>();
      return false;
    }
    return true;
  }

  void Take(std::vector<InputPiece>& out) override {
    TakeBack();
    AddReturnedBuffers();
    std::move(carried_.begin(), carried_.end(), std::back_inserter(out));
    carried_.clear();
    TakeArrived(out);
  }

  bool Wait(std::chrono::milliseconds limit) override {
    if (TakeBack()) return true;
    AddReturnedBuffers();
    // While the device is gone the wait ends in time to look for it again.
    if (goneSeen_) {
      const auto untilLook =
          std::chrono::duration_cast<std::chrono::milliseconds>(nextLook_ - std::chrono::steady_clock::now());
      limit = std::min(limit, std::max(untilLook, std::chrono::milliseconds(0)));
    }
    const DWORD milliseconds = static_cast<DWORD>(std::clamp<long long>(limit.count(), 0, 0x7FFFFFFF));
    if (WaitForSingleObject(state_->arrived, milliseconds) == WAIT_OBJECT_0) return true;
    return TakeBack();
  }

  std::uint64_t Dropped() const override { return state_->dropped.load(); }
  bool SourceGone() const override { return state_->gone.load(); }

 private:
  static std::string ResultText(MMRESULT result) {
    switch (result) {
      case MMSYSERR_ALLOCATED: return "in use by another program";
      case MMSYSERR_NODRIVER: return "no driver";
      case MMSYSERR_BADDEVICEID: return "no such device";
      case MMSYSERR_NOMEM: return "out of memory";
      default: return "WinMM error " + std::to_string(result);
    }
  }

  // On a thread of the driver's: copies into the ring, sets flags and an
  // event; no WinMM calls, no locks, no allocation.
  static void CALLBACK OnDeviceEvent(HMIDIIN, UINT message, DWORD_PTR instance, DWORD_PTR first, DWORD_PTR second) {
    auto* state = reinterpret_cast<CallbackState*>(instance);
    const auto at = static_cast<std::uint32_t>(second);
    switch (message) {
      case MIM_DATA: {
        const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(first >> 8),
                                       static_cast<std::uint8_t>(first >> 16)};
        const std::size_t length = ShortLength(bytes[0]);
        if (length == 0) return;
        Store(*state, bytes, static_cast<std::uint32_t>(length), at);
        break;
      }
      case MIM_LONGDATA:
      case MIM_LONGERROR: {
        auto* header = reinterpret_cast<MIDIHDR*>(first);
        auto* buffer = reinterpret_cast<CallbackState::Buffer*>(header->dwUser);
        // A buffer given back by reset, or a broken message, holds nothing to show.
        if (message == MIM_LONGDATA && header->dwBytesRecorded > 0 && !state->closing)
          Store(*state, buffer->bytes.data(), header->dwBytesRecorded, at);
        buffer->returned.store(true);
        break;
      }
      case MIM_CLOSE:
        if (state->closing) return;
        state->gone.store(true);
        break;
      default: return;
    }
    SetEvent(state->arrived);
  }

  static void Store(CallbackState& state, const std::uint8_t* bytes, std::uint32_t length, std::uint32_t at) {
    if (!state.ring.Write(bytes, length, at)) state.dropped.fetch_add(length);
  }

  // The driver writes the flag on its own thread.
  static bool IsDone(MIDIHDR& header) { return (std::atomic_ref<DWORD>(header.dwFlags).load() & MHDR_DONE) != 0; }

  // Hands the buffers the driver gave back, and whose bytes are copied, to
  // it again.
  void AddReturnedBuffers() {
    if (device_ == nullptr || state_->gone.load()) return;
    for (CallbackState::Buffer& buffer : state_->buffers) {
      if (!buffer.returned.exchange(false)) continue;
      buffer.header.dwBytesRecorded = 0;
      const MMRESULT result = api_.addBuffer(device_, &buffer.header, sizeof(MIDIHDR));
      if (result == MMSYSERR_NOERROR) continue;
      buffer.returned.store(true);
      if (DeviceGone(result)) state_->gone.store(true);
    }
  }

  // Moves what arrived on the open handle to `out`, its times counted from
  // the first opening.
  void TakeArrived(std::vector<InputPiece>& out) {
    const std::size_t first = out.size();
    state_->ring.TakeAll(out);
    for (std::size_t i = first; i < out.size(); ++i) out[i].at += base_;
  }

  // A device that is gone is looked for under its name about once a second
  // (the first look a second after it went), and opened again with fresh
  // buffers when it is back, under whatever number. True when it is.
  bool TakeBack() {
    if (!state_->gone.load()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (!goneSeen_) {
      goneSeen_ = true;
      nextLook_ = now + kLookAgainEvery;
      return false;
    }
    if (now < nextLook_) return false;
    nextLook_ = now + kLookAgainEvery;
    const std::optional<unsigned> id = FindByName();
    if (!id) return false;
    if (device_ != nullptr) {
      TakeArrived(carried_);
      // The driver may still write to buffers it kept: they stay allocated.
      if (!CloseDevice(kReopenCloseWaitMilliseconds)) (void)state_.release();
      device_ = nullptr;
    }
    state_ = std::make_unique<CallbackState>();
    prepared_ = added_ = 0;
    base_ = std::chrono::duration_cast<std::chrono::milliseconds>(now - opened_);
    std::string error;
    if (!Open(*id, &error, kReopenCloseWaitMilliseconds)) {
      state_->gone.store(true);
      return false;
    }
    goneSeen_ = false;
    return true;
  }

  // The device listed under this input's name: the number it had, if that
  // still has the name, or else the first with it.
  std::optional<unsigned> FindByName() const {
    const std::vector<std::string> names = ListWinmmInputs(api_);
    if (id_ < names.size() && names[id_] == where()) return id_;
    const auto found = std::find(names.begin(), names.end(), where());
    if (found == names.end()) return std::nullopt;
    return static_cast<unsigned>(found - names.begin());
  }

  // Stops and resets the device, waits (a while) for it to give back every
  // buffer, unprepares them and closes it. False when the driver still holds
  // some, or will not let them or the device go.
  bool CloseDevice(DWORD waitMilliseconds = kCloseWaitMilliseconds) {
    state_->closing = true;
    api_.stop(device_);
    // Makes the driver give back every buffer; one that does so on a thread
    // of its own gives them back after this call. A driver that is gone
    // gives back nothing more.
    const bool driverGone = DeviceGone(api_.reset(device_));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    for (;;) {
      const bool allDone = std::all_of(state_->buffers.begin(), state_->buffers.begin() + added_,
                                       [](CallbackState::Buffer& buffer) { return IsDone(buffer.header); });
      if (allDone) break;
      if (driverGone) return false;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      WaitForSingleObject(state_->arrived, static_cast<DWORD>(std::min<long long>(left.count(), 50)));
    }
    bool unprepared = true;
    for (std::size_t i = 0; i < prepared_; ++i) {
      if (api_.unprepareHeader(device_, &state_->buffers[i].header, sizeof(MIDIHDR)) != MMSYSERR_NOERROR)
        unprepared = false;
    }
    if (!unprepared) return false;
    return api_.close(device_) == MMSYSERR_NOERROR;
  }

  const WinmmInApi api_;
  HMIDIIN device_ = nullptr;
  std::unique_ptr<CallbackState> state_;
  std::size_t prepared_ = 0;  // buffers prepared, in order
  std::size_t added_ = 0;     // of those, handed to the driver at the start
  unsigned id_ = 0;           // the device's number when it was opened
  const std::chrono::steady_clock::time_point opened_;
  std::chrono::milliseconds base_{0};  // the open handle's times start this long after the first
  bool goneSeen_ = false;              // the device's going was noticed: it is looked for
  std::chrono::steady_clock::time_point nextLook_;
  std::vector<InputPiece> carried_;  // taken from the old handle, not yet handed on
};

}  // namespace

std::vector<std::string> ListWinmmInputs(const WinmmInApi& api) {
  std::vector<std::string> names;
  const UINT count = api.getNumDevs();
  for (UINT id = 0; id < count; ++id) {
    MIDIINCAPSW caps{};
    if (api.getDevCaps(id, &caps, sizeof caps) != MMSYSERR_NOERROR) {
      names.push_back("device " + std::to_string(id));
    } else {
      names.push_back(host::Utf8FromWide(caps.szPname));
    }
  }
  return names;
}

std::unique_ptr<MidiInput> OpenWinmmInput(std::span<const std::string> sources, std::string* error,
                                          const WinmmInApi& api) {
  if (sources.size() > 1) {
    *error = "the WinMM input listens to one device";
    return nullptr;
  }
  const std::vector<std::string> names = ListWinmmInputs(api);
  if (names.empty()) {
    *error = "no MIDI input device on this machine";
    return nullptr;
  }
  unsigned id = 0;
  if (!sources.empty()) {
    const std::optional<unsigned> match = MatchWinmmPort(sources.front(), names, error);
    if (!match) return nullptr;
    id = *match;
  }
  auto input = std::make_unique<WinmmInput>(api, names[id]);
  if (!input->Open(id, error)) return nullptr;
  return input;
}

}  // namespace glowpad::midi
