// SPDX-License-Identifier: MIT
// The WinMM MIDI input on a stand-in device (wine has no MIDI device): the
// device chosen by number or name, a long SysEx handed over in several
// buffers and joined whole and in order, each buffer added again once it came
// back, the listing of the input devices after the outputs, a driver that
// delivers on a thread of its own, and closing while buffers are in the
// driver (given back at once, later, or never).
#include "midi/winmm/winmm_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <deque>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "midi/winmm/winmm_output.h"
#include "monitor/event_joiner.h"

namespace glowpad::midi {
namespace {

// One fake driver for the whole process; each test starts it afresh. Its
// lists are guarded by `mutex`, as a driver thread of its own touches them.
struct FakeInDriver {
  std::mutex mutex;
  std::vector<std::wstring> names;
  MMRESULT openResult = MMSYSERR_NOERROR;
  DWORD_PTR callback = 0;
  DWORD_PTR instance = 0;
  UINT openedId = 99;
  std::vector<MIDIHDR*> prepared;  // prepared and not yet unprepared
  std::deque<MIDIHDR*> held;       // added and not yet given back
  int added = 0;
  int unprepared = 0;
  int unpreparedTooEarly = 0;
  int addedUnprepared = 0;
  bool started = false;
  bool stopped = false;
  bool reset = false;
  bool closed = false;
  int closeRefused = 0;
  int opens = 0;     // midiInOpen calls that succeeded
  int listings = 0;  // midiInGetNumDevs calls
  // Asynchronous: midiInReset returns at once and a thread of the driver's
  // gives the buffers back `returnAfter` later (never, when zero).
  bool asynchronous = false;
  std::chrono::milliseconds returnAfter{0};
  std::thread lateReturn;
};
FakeInDriver gIn;

HMIDIIN const kDevice = reinterpret_cast<HMIDIIN>(0x4321);

void ResetInDriver() {
  if (gIn.lateReturn.joinable()) gIn.lateReturn.join();
  gIn.names.clear();
  gIn.openResult = MMSYSERR_NOERROR;
  gIn.callback = gIn.instance = 0;
  gIn.openedId = 99;
  gIn.prepared.clear();
  gIn.held.clear();
  gIn.added = gIn.unprepared = gIn.unpreparedTooEarly = gIn.addedUnprepared = gIn.closeRefused = 0;
  gIn.opens = gIn.listings = 0;
  gIn.started = gIn.stopped = gIn.reset = gIn.closed = gIn.asynchronous = false;
  gIn.returnAfter = std::chrono::milliseconds(0);
}

void Tell(UINT message, DWORD_PTR first, DWORD_PTR second) {
  using Callback = void(CALLBACK*)(HMIDIIN, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);
  reinterpret_cast<Callback>(gIn.callback)(kDevice, message, gIn.instance, first, second);
}

// Gives the oldest buffer back with `count` bytes of `bytes` in it, as
// MIM_LONGDATA at `at` ms; the caller holds the mutex.
void GiveBackLocked(const std::uint8_t* bytes, std::size_t count, DWORD at) {
  MIDIHDR* header = gIn.held.front();
  gIn.held.pop_front();
  std::copy_n(bytes, count, reinterpret_cast<std::uint8_t*>(header->lpData));
  header->dwBytesRecorded = static_cast<DWORD>(count);
  header->dwFlags |= MHDR_DONE;
  Tell(MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(header), at);
}

// The driver receives a long message: it fills as many buffers as it takes,
// in order. False (and nothing given back) when it holds too few.
bool ReceiveLong(const std::vector<std::uint8_t>& message, DWORD at) {
  std::lock_guard lock(gIn.mutex);
  std::size_t done = 0;
  while (done < message.size()) {
    if (gIn.held.empty()) return false;
    const std::size_t count = std::min<std::size_t>(gIn.held.front()->dwBufferLength, message.size() - done);
    GiveBackLocked(message.data() + done, count, at);
    done += count;
  }
  return true;
}

void ReceiveShort(std::uint8_t status, std::uint8_t first, std::uint8_t second, DWORD at) {
  Tell(MIM_DATA, status | (first << 8) | (second << 16), at);
}

void GiveEveryBufferBackLocked() {
  while (!gIn.held.empty()) GiveBackLocked(nullptr, 0, 0);
}

UINT WINAPI FakeCount() {
  ++gIn.listings;
  return static_cast<UINT>(gIn.names.size());
}
MMRESULT WINAPI FakeCaps(UINT_PTR id, LPMIDIINCAPSW caps, UINT) {
  if (id >= gIn.names.size()) return MMSYSERR_BADDEVICEID;
  *caps = {};
  std::wcsncpy(caps->szPname, gIn.names[id].c_str(), MAXPNAMELEN - 1);
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeOpen(LPHMIDIIN device, UINT id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  EXPECT_EQ(flags, static_cast<DWORD>(CALLBACK_FUNCTION));
  if (gIn.openResult != MMSYSERR_NOERROR) return gIn.openResult;
  *device = kDevice;
  ++gIn.opens;
  gIn.openedId = id;
  gIn.callback = callback;
  gIn.instance = instance;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeClose(HMIDIIN) {
  std::lock_guard lock(gIn.mutex);
  // As WinMM: no closing while the driver holds buffers.
  if (!gIn.held.empty()) {
    ++gIn.closeRefused;
    return MIDIERR_STILLPLAYING;
  }
  gIn.closed = true;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakePrepare(HMIDIIN, LPMIDIHDR header, UINT) {
  std::lock_guard lock(gIn.mutex);
  header->dwFlags |= MHDR_PREPARED;
  gIn.prepared.push_back(header);
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeUnprepare(HMIDIIN, LPMIDIHDR header, UINT) {
  std::lock_guard lock(gIn.mutex);
  // Unpreparing a buffer the driver still holds is an error in WinMM.
  if (std::find(gIn.held.begin(), gIn.held.end(), header) != gIn.held.end()) {
    ++gIn.unpreparedTooEarly;
    return MIDIERR_STILLPLAYING;
  }
  std::erase(gIn.prepared, header);
  header->dwFlags &= ~static_cast<DWORD>(MHDR_PREPARED);
  ++gIn.unprepared;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeAddBuffer(HMIDIIN, LPMIDIHDR header, UINT) {
  std::lock_guard lock(gIn.mutex);
  if (!(header->dwFlags & MHDR_PREPARED)) {
    ++gIn.addedUnprepared;
    return MIDIERR_UNPREPARED;
  }
  if (std::find(gIn.held.begin(), gIn.held.end(), header) != gIn.held.end()) return MIDIERR_STILLPLAYING;
  header->dwFlags &= ~static_cast<DWORD>(MHDR_DONE);
  gIn.held.push_back(header);
  ++gIn.added;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeStart(HMIDIIN) {
  gIn.started = true;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeStop(HMIDIIN) {
  gIn.stopped = true;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeReset(HMIDIIN) {
  std::lock_guard lock(gIn.mutex);
  gIn.reset = true;
  if (!gIn.asynchronous) {
    GiveEveryBufferBackLocked();
  } else if (gIn.returnAfter.count() > 0) {
    gIn.lateReturn = std::thread([] {
      std::this_thread::sleep_for(gIn.returnAfter);
      std::lock_guard lock(gIn.mutex);
      GiveEveryBufferBackLocked();
    });
  }
  return MMSYSERR_NOERROR;
}

WinmmInApi FakeInApi() {
  WinmmInApi api;
  api.getNumDevs = FakeCount;
  api.getDevCaps = FakeCaps;
  api.open = FakeOpen;
  api.close = FakeClose;
  api.prepareHeader = FakePrepare;
  api.unprepareHeader = FakeUnprepare;
  api.addBuffer = FakeAddBuffer;
  api.start = FakeStart;
  api.stop = FakeStop;
  api.reset = FakeReset;
  return api;
}

// A SysEx of `length` bytes whose data count up, so a piece out of order shows.
std::vector<std::uint8_t> LongSysex(std::size_t length) {
  std::vector<std::uint8_t> message(length);
  message.front() = 0xF0;
  for (std::size_t i = 1; i + 1 < length; ++i) message[i] = static_cast<std::uint8_t>(i % 0x80);
  message.back() = 0xF7;
  return message;
}

class WinmmInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInDriver();
    gIn.names = {L"USB MIDI Interface", L"loopMIDI Port", L"loopMIDI Port 2"};
  }
  std::unique_ptr<MidiInput> Open(std::vector<std::string> sources = {}) {
    std::string error;
    std::unique_ptr<MidiInput> input = OpenWinmmInput(sources, &error, FakeInApi());
    EXPECT_NE(input, nullptr) << error;
    return input;
  }
  // Takes what has arrived and joins it into events.
  void TakeInto(MidiInput& input, std::vector<monitor::MidiEvent>& events) {
    std::vector<InputPiece> pieces;
    input.Take(pieces);
    for (const InputPiece& piece : pieces) joiner_.Feed(piece.bytes, piece.at, events);
  }
  monitor::EventJoiner joiner_;
};

TEST_F(WinmmInputTest, DeviceByNumberOrNameOrTheFirst) {
  const struct {
    std::vector<std::string> sources;
    UINT id;
    const char* where;
  } kPicks[] = {{{}, 0, "USB MIDI Interface"},
                {{"1"}, 1, "loopMIDI Port"},
                {{"usb"}, 0, "USB MIDI Interface"},
                {{"loopmidi port"}, 1, "loopMIDI Port"},
                {{"loopMIDI Port 2"}, 2, "loopMIDI Port 2"}};
  for (const auto& pick : kPicks) {
    const std::unique_ptr<MidiInput> input = Open(pick.sources);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(gIn.openedId, pick.id) << pick.where;
    EXPECT_EQ(input->where(), pick.where);
    EXPECT_TRUE(gIn.started);
    EXPECT_EQ(gIn.held.size(), kWinmmInputBuffers) << "every buffer added before the start";
  }
}

TEST_F(WinmmInputTest, RefusalsSayWhyAndLeaveNothingOpen) {
  const struct {
    std::vector<std::string> sources;
    MMRESULT openResult;
    bool noDevices;
    const char* error;
  } kRefusals[] = {
      {{"loop"}, MMSYSERR_NOERROR, false, "\"loop\" matches 2 ports: 1 \"loopMIDI Port\", 2 \"loopMIDI Port 2\""},
      {{"3"}, MMSYSERR_NOERROR, false, "no port matches \"3\"; glowpad --list-ports shows them"},
      {{"0", "1"}, MMSYSERR_NOERROR, false, "the WinMM input listens to one device"},
      {{"usb"}, MMSYSERR_ALLOCATED, false, "cannot open MIDI input USB MIDI Interface (in use by another program)"},
      {{}, MMSYSERR_NOERROR, true, "no MIDI input device on this machine"},
  };
  for (const auto& refusal : kRefusals) {
    SetUp();
    if (refusal.noDevices) gIn.names.clear();
    gIn.openResult = refusal.openResult;
    std::string error;
    EXPECT_EQ(OpenWinmmInput(refusal.sources, &error, FakeInApi()), nullptr);
    EXPECT_EQ(error, refusal.error);
    EXPECT_TRUE(gIn.prepared.empty());
  }
}

// A dump longer than three buffers, between two notes: one SysEx event,
// whole and in order, the notes before and after it, and every buffer the
// driver gave back added again.
TEST_F(WinmmInputTest, LongSysexAcrossBuffersIsJoinedWholeAndBuffersAreAddedAgain) {
  std::unique_ptr<MidiInput> input = Open();
  const std::vector<std::uint8_t> dump = LongSysex(3 * kWinmmInputBufferBytes + 100);
  ReceiveShort(0x90, 0x3C, 0x64, 10);
  ASSERT_TRUE(ReceiveLong(dump, 12));
  ReceiveShort(0x80, 0x3C, 0x00, 14);
  EXPECT_EQ(gIn.held.size(), kWinmmInputBuffers - 4);
  EXPECT_TRUE(input->Wait(std::chrono::milliseconds(0)));

  std::vector<monitor::MidiEvent> events;
  TakeInto(*input, events);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].bytes, (sysex::Bytes{0x90, 0x3C, 0x64}));
  EXPECT_EQ(events[0].at, std::chrono::milliseconds(10));
  EXPECT_EQ(events[1].kind, monitor::EventKind::kSysex);
  EXPECT_EQ(events[1].bytes, dump);
  EXPECT_EQ(events[1].at, std::chrono::milliseconds(12));
  EXPECT_EQ(events[2].bytes, (sysex::Bytes{0x80, 0x3C, 0x00}));
  EXPECT_EQ(gIn.held.size(), kWinmmInputBuffers) << "the buffers given back are added again";
  EXPECT_EQ(gIn.addedUnprepared, 0);

  // Many more buffers' worth than there are buffers, taken between messages.
  for (int i = 0; i < 3 * static_cast<int>(kWinmmInputBuffers); ++i) {
    ASSERT_TRUE(ReceiveLong(dump, 20 + i)) << "the driver ran out of buffers at message " << i;
    events.clear();
    TakeInto(*input, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes, dump);
  }
  EXPECT_EQ(input->Dropped(), 0u);
}

// A driver that delivers on a thread of its own while the monitor waits:
// everything arrives, in order, and the buffers keep coming back to it.
TEST_F(WinmmInputTest, DriverThreadDeliversWhileTheMonitorWaits) {
  std::unique_ptr<MidiInput> input = Open();
  constexpr int kMessages = 200;
  std::vector<std::vector<std::uint8_t>> sent;
  for (int i = 0; i < kMessages; ++i) {
    std::vector<std::uint8_t> message = LongSysex(100 + static_cast<std::size_t>(i) * 37 % 3000);
    message[1] = static_cast<std::uint8_t>(i % 0x80);
    sent.push_back(std::move(message));
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::thread driver([&] {
    for (int i = 0; i < kMessages; ++i) {
      // Waits for room as a real device's bytes would not: the test is about
      // order and re-adding, not about a driver out of buffers.
      for (;;) {
        {
          std::lock_guard lock(gIn.mutex);
          if (gIn.held.size() * kWinmmInputBufferBytes >= sent[i].size()) break;
        }
        if (std::chrono::steady_clock::now() >= until) return;  // no buffer came back
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ReceiveLong(sent[i], static_cast<DWORD>(i));
      if (i % 10 == 0) ReceiveShort(0xC0, static_cast<std::uint8_t>(i % 0x80), 0, static_cast<DWORD>(i));
    }
  });
  std::vector<monitor::MidiEvent> events;
  std::size_t sysex = 0;
  while (sysex < sent.size() && std::chrono::steady_clock::now() < until) {
    input->Wait(std::chrono::milliseconds(50));
    TakeInto(*input, events);
    sysex = std::count_if(events.begin(), events.end(),
                          [](const monitor::MidiEvent& event) { return event.kind == monitor::EventKind::kSysex; });
  }
  driver.join();
  TakeInto(*input, events);
  std::size_t next = 0;
  for (const monitor::MidiEvent& event : events) {
    if (event.kind != monitor::EventKind::kSysex) {
      EXPECT_EQ(event.bytes[0], 0xC0);
      EXPECT_EQ(static_cast<std::size_t>(event.bytes[1]), (next - 1) % 0x80) << "a program change out of place";
      continue;
    }
    ASSERT_LT(next, sent.size());
    EXPECT_EQ(event.bytes, sent[next]) << "message " << next;
    ++next;
  }
  EXPECT_EQ(next, sent.size());
  EXPECT_EQ(input->Dropped(), 0u);
}

TEST_F(WinmmInputTest, ClosingStopsResetsAndUnpreparesEveryBufferBeforeClosing) {
  {
    std::unique_ptr<MidiInput> input = Open();
    ASSERT_TRUE(ReceiveLong(LongSysex(1500), 5));  // two buffers back, not yet added again
  }
  EXPECT_TRUE(gIn.stopped);
  EXPECT_TRUE(gIn.reset);
  EXPECT_TRUE(gIn.closed);
  EXPECT_EQ(gIn.closeRefused, 0);
  EXPECT_EQ(gIn.unpreparedTooEarly, 0);
  EXPECT_EQ(gIn.unprepared, static_cast<int>(kWinmmInputBuffers));
  EXPECT_TRUE(gIn.prepared.empty());
}

// A driver that gives the buffers back on its own thread after reset:
// closing waits for them, unprepares them, and closes once.
TEST_F(WinmmInputTest, ClosingWaitsForADriverThatGivesBuffersBackLater) {
  gIn.asynchronous = true;
  gIn.returnAfter = std::chrono::milliseconds(150);
  { std::unique_ptr<MidiInput> input = Open(); }
  gIn.lateReturn.join();
  std::lock_guard lock(gIn.mutex);
  EXPECT_EQ(gIn.closeRefused, 0) << "closed while the driver still held buffers";
  EXPECT_TRUE(gIn.closed);
  EXPECT_EQ(gIn.unpreparedTooEarly, 0);
  EXPECT_EQ(gIn.unprepared, static_cast<int>(kWinmmInputBuffers));
  EXPECT_TRUE(gIn.prepared.empty());
}

// A driver that keeps its buffers: closing gives up after its time limit and
// leaves them and the callback's state allocated, so the driver's late calls
// land on live memory.
TEST_F(WinmmInputTest, ClosingGivesUpInTimeOnADriverThatKeepsItsBuffers) {
  gIn.asynchronous = true;
  const auto started = std::chrono::steady_clock::now();
  { std::unique_ptr<MidiInput> input = Open(); }
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, std::chrono::milliseconds(1500));
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_FALSE(gIn.closed);
  EXPECT_EQ(gIn.unprepared, 0);
  EXPECT_EQ(gIn.unpreparedTooEarly, 0) << "unprepared a buffer the driver held";
  // The driver lets go at last, on a thread of its own, writing into them.
  const std::vector<std::uint8_t> late = LongSysex(kWinmmInputBufferBytes);
  std::thread driver([&] {
    std::lock_guard lock(gIn.mutex);
    EXPECT_EQ(gIn.held.size(), kWinmmInputBuffers);
    while (!gIn.held.empty()) GiveBackLocked(late.data(), late.size(), 1);
  });
  driver.join();
}

TEST_F(WinmmInputTest, DeviceClosedByTheDriverIsGone) {
  std::unique_ptr<MidiInput> input = Open();
  EXPECT_FALSE(input->SourceGone());
  Tell(MIM_CLOSE, 0, 0);
  EXPECT_TRUE(input->Wait(std::chrono::milliseconds(0))) << "the monitor is woken to say so";
  EXPECT_TRUE(input->SourceGone());
  std::lock_guard lock(gIn.mutex);
  GiveEveryBufferBackLocked();  // a driver gone gives back what it held
}

TEST_F(WinmmInputTest, DeviceThatComesBackUnderAnotherNumberIsOpenedAgain) {
  using std::chrono::milliseconds;
  using Clock = std::chrono::steady_clock;
  std::unique_ptr<MidiInput> input = Open({"loopMIDI Port"});
  ASSERT_EQ(gIn.openedId, 1u);
  const auto goneAt = Clock::now();
  {
    std::lock_guard lock(gIn.mutex);
    gIn.names = {L"USB MIDI Interface", L"loopMIDI Port 2"};
    Tell(MIM_CLOSE, 0, 0);
    GiveEveryBufferBackLocked();
  }
  // Gone for 2.5 s: the monitor's loop waits in short steps and is never held.
  const int listingsBefore = gIn.listings;
  while (Clock::now() - goneAt < milliseconds(2500)) {
    const auto started = Clock::now();
    input->Wait(milliseconds(50));
    EXPECT_LT(Clock::now() - started, milliseconds(500));
    EXPECT_TRUE(input->SourceGone());
  }
  EXPECT_EQ(gIn.opens, 1);
  EXPECT_GE(gIn.listings - listingsBefore, 1) << "looked for";
  EXPECT_LE(gIn.listings - listingsBefore, 4) << "looked for about once a second";
  EXPECT_EQ(gIn.added, static_cast<int>(kWinmmInputBuffers)) << "nothing added to a device gone";

  // Back, as device 2 now: a wait of up to a second and a half says so.
  gIn.names = {L"loopMIDI Port 2", L"USB MIDI Interface", L"loopMIDI Port"};
  const auto backAt = Clock::now();
  while (input->SourceGone() && Clock::now() - backAt < milliseconds(1500)) input->Wait(milliseconds(100));
  ASSERT_FALSE(input->SourceGone());
  EXPECT_EQ(gIn.opens, 2);
  EXPECT_EQ(gIn.openedId, 2u);
  // The old handle was reset, its buffers unprepared and it was closed; the
  // new one has buffers of its own, prepared, added and started.
  EXPECT_TRUE(gIn.reset);
  EXPECT_TRUE(gIn.closed);
  EXPECT_EQ(gIn.unprepared, static_cast<int>(kWinmmInputBuffers));
  EXPECT_EQ(gIn.unpreparedTooEarly, 0);
  EXPECT_EQ(gIn.prepared.size(), kWinmmInputBuffers);
  EXPECT_EQ(gIn.held.size(), kWinmmInputBuffers);
  EXPECT_EQ(gIn.addedUnprepared, 0);

  // What the new device delivers arrives whole, its time counted from the first opening.
  const std::vector<std::uint8_t> message = LongSysex(kWinmmInputBufferBytes + 10);
  ASSERT_TRUE(ReceiveLong(message, 5));
  std::vector<monitor::MidiEvent> events;
  TakeInto(*input, events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].bytes, message);
  EXPECT_GE(events[0].at, milliseconds(2500));
  {
    std::lock_guard lock(gIn.mutex);
    EXPECT_EQ(gIn.held.size(), kWinmmInputBuffers) << "buffers added again on the new device";
  }
  // It can go and come back again.
  {
    std::lock_guard lock(gIn.mutex);
    Tell(MIM_CLOSE, 0, 0);
    GiveEveryBufferBackLocked();
  }
  const auto againAt = Clock::now();
  while (Clock::now() - againAt < milliseconds(2500) && (input->SourceGone() || gIn.opens < 3))
    input->Wait(milliseconds(100));
  EXPECT_FALSE(input->SourceGone());
  EXPECT_EQ(gIn.opens, 3);
  EXPECT_EQ(gIn.openedId, 2u);
}

// The output devices the listing shows above the inputs.
std::vector<std::wstring> gOutputNames;
UINT WINAPI FakeOutputCount() { return static_cast<UINT>(gOutputNames.size()); }
MMRESULT WINAPI FakeOutputCaps(UINT_PTR id, LPMIDIOUTCAPSW caps, UINT) {
  *caps = {};
  std::wcsncpy(caps->szPname, gOutputNames.at(id).c_str(), MAXPNAMELEN - 1);
  return MMSYSERR_NOERROR;
}

TEST_F(WinmmInputTest, ListingShowsTheInputDevicesApartAfterTheOutputs) {
  WinmmApi outputs;
  outputs.getNumDevs = FakeOutputCount;
  outputs.getDevCaps = FakeOutputCaps;
  const struct {
    std::vector<std::wstring> outputs;
    std::vector<std::wstring> inputs;
    int status;
    const char* out;
    const char* err;
  } kListings[] = {
      {{L"mt32-pi"},
       {L"USB MIDI Interface", L"loopMIDI Port"},
       0,
       " Port  Name\n"
       "    0  mt32-pi\n"
       "\n"
       "Ports that send MIDI, for --monitor --from:\n"
       " Port  Name\n"
       "    0  USB MIDI Interface\n"
       "    1  loopMIDI Port\n",
       ""},
      {{L"mt32-pi"}, {}, 0, " Port  Name\n    0  mt32-pi\n", ""},
      {{},
       {L"USB MIDI Interface"},
       1,
       "Ports that send MIDI, for --monitor --from:\n"
       " Port  Name\n"
       "    0  USB MIDI Interface\n",
       "glowpad: no MIDI output device on this machine\n"},
      {{}, {}, 1, "", "glowpad: no MIDI output device on this machine\n"},
  };
  for (const auto& listing : kListings) {
    gOutputNames = listing.outputs;
    gIn.names = listing.inputs;
    std::ostringstream out, err;
    EXPECT_EQ(ListWinmmPorts(out, err, outputs, FakeInApi()), listing.status);
    EXPECT_EQ(out.str(), listing.out);
    EXPECT_EQ(err.str(), listing.err);
  }
}

}  // namespace
}  // namespace glowpad::midi
