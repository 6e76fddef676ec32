// SPDX-License-Identifier: MIT
#include "midi/winmm/winmm_output.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <ostream>
#include <thread>

#include "midi/midi_input.h"
#include "midi/port_backends.h"
#include "midi/port_table.h"
#include "midi/winmm/winmm_input.h"
#include "midi/winmm/winmm_port_table.h"
#include "system/windows/wide_text.h"

namespace glowpad::midi {

namespace {

// Messages handed to the driver and not yet done with; more is a full buffer.
// The pacing sends one display message every 40 ms.
constexpr std::size_t kMostInFlight = 32;
// How long closing waits for the driver to give back what it holds.
constexpr DWORD kCloseWaitMilliseconds = 2000;

// A driver gone: unplugged, or its service ended.
bool DeviceGone(MMRESULT result) {
  // Only these three results make Send mark the port lost. Another failure costs one message and
  // leaves the port usable.
  return result == MMSYSERR_NODRIVER || result == MMSYSERR_INVALHANDLE || result == MMSYSERR_NODRIVERCB;
}

// What the driver's callback may touch. It lives apart from the output so
// that, when a driver keeps messages past closing, it can be left behind for
// the driver's late calls instead of being freed under them.
struct CallbackState {
  HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);           // a message done
  HANDLE closedByDriver = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // the device went away
  std::atomic<bool> closing{false};
  ~CallbackState() {
    CloseHandle(done);
    CloseHandle(closedByDriver);
  }
};

class WinmmOutput final : public MidiOutput {
 public:
  WinmmOutput(const WinmmApi& api, std::string name)
      : MidiOutput(std::move(name)),
        api_(api),
        state_(std::make_unique<CallbackState>()),
        stopWatching_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

  ~WinmmOutput() override {
    if (watcher_.joinable()) {
      SetEvent(stopWatching_);
      watcher_.join();
    }
    CloseHandle(stopWatching_);
    if (device_ != nullptr && !CloseDevice()) {
      // The driver still holds messages: it may write to their headers and
      // call back later, so those and the callback's state stay allocated.
      for (std::unique_ptr<Pending>& pending : inFlight_) (void)pending.release();
      (void)state_.release();
    }
  }

  bool Open(unsigned id, std::string* error) {
    const MMRESULT result = api_.open(&device_, id, reinterpret_cast<DWORD_PTR>(&OnDeviceEvent),
                                      reinterpret_cast<DWORD_PTR>(state_.get()), CALLBACK_FUNCTION);
    if (result != MMSYSERR_NOERROR) {
      device_ = nullptr;
      *error = "cannot open MIDI output " + Name() + " (" + ResultText(result) + ")";
      return false;
    }
    watcher_ = std::thread([this] { WatchForDriverClose(); });
    return true;
  }

  bool Send(std::span<const std::uint8_t> message) override {
    Sweep();
    if (Lost() || inFlight_.size() >= kMostInFlight) return false;
    auto pending = std::make_unique<Pending>();
    pending->bytes.assign(message.begin(), message.end());
    MIDIHDR& header = pending->header;
    header.lpData = reinterpret_cast<LPSTR>(pending->bytes.data());
    header.dwBufferLength = static_cast<DWORD>(pending->bytes.size());
    header.dwBytesRecorded = header.dwBufferLength;
    MMRESULT result = api_.prepareHeader(device_, &header, sizeof header);
    if (result == MMSYSERR_NOERROR) {
      result = api_.longMsg(device_, &header, sizeof header);
      if (result == MMSYSERR_NOERROR) {
        inFlight_.push_back(std::move(pending));
        CountDelivered();
        return true;
      }
      api_.unprepareHeader(device_, &header, sizeof header);
    }
    if (DeviceGone(result)) MarkLost();
    return false;
  }

  bool WaitUntilSent(std::chrono::milliseconds limit) override {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      Sweep();
      if (inFlight_.empty() || Lost()) return inFlight_.empty();
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      WaitForSingleObject(state_->done, static_cast<DWORD>(left.count()));
    }
  }

 private:
  struct Pending {
    MIDIHDR header{};
    std::vector<std::uint8_t> bytes;
  };

  static std::string ResultText(MMRESULT result) {
    switch (result) {
      case MMSYSERR_ALLOCATED: return "in use by another program";
      case MMSYSERR_NODRIVER: return "no driver";
      case MMSYSERR_BADDEVICEID: return "no such device";
      case MMSYSERR_NOMEM: return "out of memory";
      default: return "WinMM error " + std::to_string(result);
    }
  }

  // On a thread of the driver's: only events here, no WinMM calls, no locks.
  // The driver sets MHDR_DONE in the header before it tells MOM_DONE.
  static void CALLBACK OnDeviceEvent(HMIDIOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
    auto* state = reinterpret_cast<CallbackState*>(instance);
    if (message == MOM_DONE) {
      SetEvent(state->done);
    } else if (message == MOM_CLOSE && !state->closing) {
      SetEvent(state->closedByDriver);
      SetEvent(state->done);
    }
  }

  // On a thread of the output's own, so that the change handler never runs
  // on the driver's.
  void WatchForDriverClose() {
    const HANDLE events[] = {state_->closedByDriver, stopWatching_};
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0) MarkLost();
  }

  // The driver writes the flag on its own thread.
  static bool IsDone(Pending& pending) {
    return (std::atomic_ref<DWORD>(pending.header.dwFlags).load() & MHDR_DONE) != 0;
  }

  // Unprepares, in order, the messages the driver is done with.
  void Sweep() {
    while (!inFlight_.empty() && IsDone(*inFlight_.front()) &&
           api_.unprepareHeader(device_, &inFlight_.front()->header, sizeof(MIDIHDR)) == MMSYSERR_NOERROR) {
      inFlight_.pop_front();
    }
  }

  // Stops the device, waits (a while) for it to give back every message,
  // unprepares them and closes it. False when the driver still holds some.
  bool CloseDevice() {
    state_->closing = true;
    // Makes the driver return every message it holds; one that does so on a
    // thread of its own returns them after this call. A driver that is gone
    // returns nothing more.
    const bool gone = DeviceGone(api_.reset(device_));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseWaitMilliseconds);
    for (Sweep(); !inFlight_.empty(); Sweep()) {
      if (gone) return false;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      WaitForSingleObject(state_->done, static_cast<DWORD>(std::min<long long>(left.count(), 50)));
    }
    return api_.close(device_) == MMSYSERR_NOERROR || gone;
  }

  const WinmmApi api_;
  HMIDIOUT device_ = nullptr;
  std::unique_ptr<CallbackState> state_;
  HANDLE stopWatching_;
  std::thread watcher_;
  std::deque<std::unique_ptr<Pending>> inFlight_;
};

}  // namespace

std::vector<std::string> ListWinmmOutputs(const WinmmApi& api) {
  std::vector<std::string> names;
  const UINT count = api.getNumDevs();
  for (UINT id = 0; id < count; ++id) {
    MIDIOUTCAPSW caps{};
    if (api.getDevCaps(id, &caps, sizeof caps) != MMSYSERR_NOERROR) {
      // An unreadable device still takes its place, so that an index in the list stays the WinMM
      // device number.
      names.push_back("device " + std::to_string(id));
    } else {
      names.push_back(host::Utf8FromWide(caps.szPname));
    }
  }
  return names;
}

std::unique_ptr<MidiOutput> OpenWinmmOutput(std::string_view argument, std::string* error, const WinmmApi& api) {
  const std::vector<std::string> names = ListWinmmOutputs(api);
  if (names.empty()) {
    *error = "no MIDI output device on this machine";
    return nullptr;
  }
  const std::optional<unsigned> id = MatchWinmmPort(argument, names, error);
  if (!id) return nullptr;
  auto output = std::make_unique<WinmmOutput>(api, names[*id]);
  if (!output->Open(*id, error)) return nullptr;
  return output;
}

int ListWinmmPorts(std::ostream& out, std::ostream& err, const WinmmApi& outputApi, const WinmmInApi& inputApi) {
  const std::vector<std::string> devices = ListWinmmOutputs(outputApi);
  const std::vector<std::string> inputs = ListWinmmInputs(inputApi);
  if (devices.empty()) {
    err << "glowpad: no MIDI output device on this machine\n";
  } else {
    out << FormatWinmmPortList(devices);
  }
  // The input devices follow, apart, under a title of their own.
  if (!inputs.empty())
    out << (devices.empty() ? "" : "\n") << kReadablePortsTitle << "\n" << FormatWinmmPortList(inputs);
  return devices.empty() ? 1 : 0;
}

const WinmmBackend kWinmmBackend{
    [](std::ostream& out, std::ostream& err) { return ListWinmmPorts(out, err); },
    [](std::string_view port, std::string* error) { return OpenWinmmOutput(port, error); },
    [](std::span<const std::string> sources, std::string* error) { return OpenWinmmInput(sources, error); }};

}  // namespace glowpad::midi
