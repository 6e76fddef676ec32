// SPDX-License-Identifier: MIT
#include "midi/winmm/winmm_output.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <ostream>

#include "midi/port_backends.h"
#include "midi/winmm/winmm_port_table.h"
#include "system/windows/wide_text.h"

namespace glowpad::midi {

namespace {

// Messages handed to the driver and not yet done with; more is a full buffer.
// The pacing sends one display message every 40 ms.
constexpr std::size_t kMostInFlight = 32;

// A driver gone: unplugged, or its service ended.
bool DeviceGone(MMRESULT result) {
  return result == MMSYSERR_NODRIVER || result == MMSYSERR_INVALHANDLE || result == MMSYSERR_NODRIVERCB;
}

class WinmmOutput final : public MidiOutput {
 public:
  WinmmOutput(const WinmmApi& api, std::string name)
      : MidiOutput(std::move(name)), api_(api), done_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

  ~WinmmOutput() override {
    if (device_ != nullptr) {
      closing_ = true;
      // Returns every message still waiting as done, so all can be unprepared.
      api_.reset(device_);
      Sweep();
      api_.close(device_);
    }
    CloseHandle(done_);
  }

  bool Open(unsigned id, std::string* error) {
    const MMRESULT result = api_.open(&device_, id, reinterpret_cast<DWORD_PTR>(&OnDeviceEvent),
                                      reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
    if (result != MMSYSERR_NOERROR) {
      device_ = nullptr;
      *error = "cannot open MIDI output " + Name() + " (" + ResultText(result) + ")";
      return false;
    }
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
    header.dwUser = reinterpret_cast<DWORD_PTR>(pending.get());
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
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      WaitForSingleObject(done_, static_cast<DWORD>(left.count()));
    }
  }

 private:
  struct Pending {
    MIDIHDR header{};
    std::vector<std::uint8_t> bytes;
    std::atomic<bool> done{false};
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

  // On a thread of the driver's: only flags and an event here, no WinMM calls.
  static void CALLBACK OnDeviceEvent(HMIDIOUT, UINT message, DWORD_PTR instance, DWORD_PTR first, DWORD_PTR) {
    auto* output = reinterpret_cast<WinmmOutput*>(instance);
    if (message == MOM_DONE) {
      auto* header = reinterpret_cast<MIDIHDR*>(first);
      reinterpret_cast<Pending*>(header->dwUser)->done = true;
      SetEvent(output->done_);
    } else if (message == MOM_CLOSE && !output->closing_) {
      output->MarkLost();  // the driver closed the device: it went away
      SetEvent(output->done_);
    }
  }

  // Unprepares, in order, the messages the driver is done with.
  void Sweep() {
    while (!inFlight_.empty() && inFlight_.front()->done) {
      api_.unprepareHeader(device_, &inFlight_.front()->header, sizeof(MIDIHDR));
      inFlight_.pop_front();
    }
    // A device that is gone returns nothing more: what it kept is dropped.
    if (Lost() && closing_) inFlight_.clear();
  }

  const WinmmApi api_;
  HMIDIOUT device_ = nullptr;
  HANDLE done_;
  std::atomic<bool> closing_{false};
  std::deque<std::unique_ptr<Pending>> inFlight_;
};

}  // namespace

std::vector<std::string> ListWinmmOutputs(const WinmmApi& api) {
  std::vector<std::string> names;
  const UINT count = api.getNumDevs();
  for (UINT id = 0; id < count; ++id) {
    MIDIOUTCAPSW caps{};
    if (api.getDevCaps(id, &caps, sizeof caps) != MMSYSERR_NOERROR) {
      names.push_back("device " + std::to_string(id));
    } else {
      names.push_back(host::Utf8FromWide(caps.szPname));
    }
  }
  return names;
}

std::unique_ptr<MidiOutput> OpenWinmmOutput(std::string_view argument, std::string* error,
                                            const WinmmApi& api) {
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

const WinmmBackend kWinmmBackend{
    [](std::ostream& out, std::ostream& err) {
      const std::vector<std::string> devices = ListWinmmOutputs();
      if (devices.empty()) {
        err << "glowpad: no MIDI output device on this machine\n";
        return 1;
      }
      out << FormatWinmmPortList(devices);
      return 0;
    },
    [](std::string_view port, std::string* error) { return OpenWinmmOutput(port, error); }};

}  // namespace glowpad::midi
