// SPDX-License-Identifier: MIT
// The WinMM MIDI output on a stand-in device (wine has no MIDI device): the
// port chosen by number or name, each message in a prepared header of its own
// that is unprepared only once the driver is done with it, a full driver
// buffer, a device that goes away, and closing while a driver that answers on
// a thread of its own still holds messages. The "no device" path runs for real in
// the command-line end-to-end test.
#include "midi/winmm/winmm_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cwchar>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "midi/midi_ports.h"
#include "midi/winmm/winmm_port_table.h"

namespace glowpad::midi {
namespace {

// One fake driver for the whole process; each test starts it afresh. Its
// lists are guarded by `mutex` where a driver thread of its own (lateReturn)
// gives messages back.
struct FakeDriver {
  std::mutex mutex;
  std::vector<std::wstring> names;
  MMRESULT openResult = MMSYSERR_NOERROR;
  MMRESULT sendResult = MMSYSERR_NOERROR;
  DWORD_PTR callback = 0;
  DWORD_PTR instance = 0;
  UINT openedId = 99;
  std::vector<MIDIHDR*> prepared;   // prepared and not yet unprepared
  std::vector<MIDIHDR*> delivered;  // handed over by midiOutLongMsg, not yet done
  std::vector<std::vector<std::uint8_t>> messages;
  int unprepared = 0;
  int unpreparedTooEarly = 0;
  bool reset = false;
  bool closed = false;
  int closeRefused = 0;
  // Asynchronous: midiOutReset returns at once and a thread of the driver's
  // gives the messages back `returnAfter` later (never, when zero).
  bool asynchronous = false;
  std::chrono::milliseconds returnAfter{0};
  std::thread lateReturn;
};
FakeDriver gDriver;

void ResetDriver() {
  if (gDriver.lateReturn.joinable()) gDriver.lateReturn.join();
  gDriver.names.clear();
  gDriver.openResult = gDriver.sendResult = MMSYSERR_NOERROR;
  gDriver.callback = gDriver.instance = 0;
  gDriver.openedId = 99;
  gDriver.prepared.clear();
  gDriver.delivered.clear();
  gDriver.messages.clear();
  gDriver.unprepared = gDriver.unpreparedTooEarly = gDriver.closeRefused = 0;
  gDriver.reset = gDriver.closed = gDriver.asynchronous = false;
  gDriver.returnAfter = std::chrono::milliseconds(0);
}
HMIDIOUT const kDevice = reinterpret_cast<HMIDIOUT>(0x1234);

// Calls the output's callback directly on the test's own thread, so whatever the callback does is
// complete when this returns and tests can check it without waiting.
void Tell(UINT message, DWORD_PTR first) {
  using Callback = void(CALLBACK*)(HMIDIOUT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);
  reinterpret_cast<Callback>(gDriver.callback)(kDevice, message, gDriver.instance, first, 0);
}

// The driver has played the oldest message it holds; the caller holds the
// mutex where a driver thread runs.
void FinishOldestLocked() {
  ASSERT_FALSE(gDriver.delivered.empty());
  MIDIHDR* header = gDriver.delivered.front();
  gDriver.delivered.erase(gDriver.delivered.begin());
  header->dwFlags |= MHDR_DONE;
  Tell(MOM_DONE, reinterpret_cast<DWORD_PTR>(header));
}
void FinishOldest() {
  std::lock_guard lock(gDriver.mutex);
  FinishOldestLocked();
}

UINT WINAPI FakeCount() { return static_cast<UINT>(gDriver.names.size()); }
MMRESULT WINAPI FakeCaps(UINT_PTR id, LPMIDIOUTCAPSW caps, UINT) {
  if (id >= gDriver.names.size()) return MMSYSERR_BADDEVICEID;
  *caps = {};
  std::wcsncpy(caps->szPname, gDriver.names[id].c_str(), MAXPNAMELEN - 1);
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeOpen(LPHMIDIOUT device, UINT id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  EXPECT_EQ(flags, static_cast<DWORD>(CALLBACK_FUNCTION));
  if (gDriver.openResult != MMSYSERR_NOERROR) return gDriver.openResult;
  *device = kDevice;
  gDriver.openedId = id;
  gDriver.callback = callback;
  gDriver.instance = instance;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeClose(HMIDIOUT) {
  std::lock_guard lock(gDriver.mutex);
  // As WinMM: no closing while the driver holds messages.
  if (!gDriver.delivered.empty()) {
    ++gDriver.closeRefused;
    return MIDIERR_STILLPLAYING;
  }
  gDriver.closed = true;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakePrepare(HMIDIOUT, LPMIDIHDR header, UINT) {
  std::lock_guard lock(gDriver.mutex);
  header->dwFlags |= MHDR_PREPARED;
  gDriver.prepared.push_back(header);
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeUnprepare(HMIDIOUT, LPMIDIHDR header, UINT) {
  std::lock_guard lock(gDriver.mutex);
  // Unpreparing a header the driver still holds is an error in WinMM.
  const bool held = std::find(gDriver.delivered.begin(), gDriver.delivered.end(), header) != gDriver.delivered.end();
  if (held) {
    ++gDriver.unpreparedTooEarly;
    return MIDIERR_STILLPLAYING;
  }
  std::erase(gDriver.prepared, header);
  ++gDriver.unprepared;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeLongMsg(HMIDIOUT, LPMIDIHDR header, UINT) {
  std::lock_guard lock(gDriver.mutex);
  if (gDriver.sendResult != MMSYSERR_NOERROR) return gDriver.sendResult;
  EXPECT_TRUE(header->dwFlags & MHDR_PREPARED);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(header->lpData);
  gDriver.messages.emplace_back(bytes, bytes + header->dwBufferLength);
  gDriver.delivered.push_back(header);
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeReset(HMIDIOUT) {
  std::lock_guard lock(gDriver.mutex);
  gDriver.reset = true;
  if (!gDriver.asynchronous) {
    while (!gDriver.delivered.empty()) FinishOldestLocked();
  } else if (gDriver.returnAfter.count() > 0) {
    gDriver.lateReturn = std::thread([] {
      std::this_thread::sleep_for(gDriver.returnAfter);
      std::lock_guard lock(gDriver.mutex);
      while (!gDriver.delivered.empty()) FinishOldestLocked();
    });
  }
  return MMSYSERR_NOERROR;
}

WinmmApi FakeApi() {
  WinmmApi api;
  api.getNumDevs = FakeCount;
  api.getDevCaps = FakeCaps;
  api.open = FakeOpen;
  api.close = FakeClose;
  api.prepareHeader = FakePrepare;
  api.unprepareHeader = FakeUnprepare;
  api.longMsg = FakeLongMsg;
  api.reset = FakeReset;
  return api;
}

const std::vector<std::uint8_t> kHello = {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00,
                                          0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x6C, 0xF7};

class WinmmOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDriver();
    gDriver.names = {L"Microsoft GS Wavetable Synth", L"mt32-pi", L"MT-32 Emulator \u266a"};
  }
  std::unique_ptr<MidiOutput> Open(std::string_view port) {
    std::string error;
    std::unique_ptr<MidiOutput> output = OpenWinmmOutput(port, &error, FakeApi());
    EXPECT_NE(output, nullptr) << error;
    return output;
  }
};

TEST_F(WinmmOutputTest, PortByNumberOrNameOrUniqueBeginning) {
  EXPECT_EQ(ListWinmmOutputs(FakeApi()),
            (std::vector<std::string>{"Microsoft GS Wavetable Synth", "mt32-pi", "MT-32 Emulator \xE2\x99\xAA"}));
  const struct {
    const char* argument;
    UINT id;
    const char* name;
  } kPicks[] = {{"1", 1, "mt32-pi"},
                {"mt32", 1, "mt32-pi"},
                {"microsoft gs wavetable synth", 0, "Microsoft GS Wavetable Synth"},
                {"MT-", 2, "MT-32 Emulator \xE2\x99\xAA"}};
  for (const auto& pick : kPicks) {
    const std::unique_ptr<MidiOutput> output = Open(pick.argument);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(gDriver.openedId, pick.id) << pick.argument;
    EXPECT_EQ(output->Name(), pick.name);
  }
}

TEST_F(WinmmOutputTest, RefusalsSayWhy) {
  std::string error;
  EXPECT_EQ(OpenWinmmOutput("MT", &error, FakeApi()), nullptr);
  EXPECT_EQ(error, "\"MT\" matches 2 ports: 1 \"mt32-pi\", 2 \"MT-32 Emulator \xE2\x99\xAA\"");
  // The ids run from 0 to 2, so 3 is one past the end.
  EXPECT_EQ(OpenWinmmOutput("3", &error, FakeApi()), nullptr);
  EXPECT_EQ(error, "no port matches \"3\"; glowpad --list-ports shows them");
  gDriver.openResult = MMSYSERR_ALLOCATED;
  EXPECT_EQ(OpenWinmmOutput("mt32-pi", &error, FakeApi()), nullptr);
  EXPECT_EQ(error, "cannot open MIDI output mt32-pi (in use by another program)");
  // openResult still says the device is in use, so the expected text shows that an empty list is
  // reported ahead of any open error.
  gDriver.names.clear();
  EXPECT_EQ(OpenWinmmOutput("0", &error, FakeApi()), nullptr);
  EXPECT_EQ(error, "no MIDI output device on this machine");
}

TEST_F(WinmmOutputTest, EachMessageIsUnpreparedOnlyOnceTheDriverIsDone) {
  std::unique_ptr<MidiOutput> output = Open("mt32-pi");
  ASSERT_TRUE(output->Send(kHello));
  ASSERT_TRUE(output->Send(std::vector<std::uint8_t>{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x60, 0xF7}));
  EXPECT_EQ(gDriver.messages.size(), 2u);
  EXPECT_EQ(gDriver.messages[0], kHello);
  // A zero timeout only asks for the current state: false while the driver holds any message.
  EXPECT_FALSE(output->WaitUntilSent(std::chrono::milliseconds(0)));
  EXPECT_EQ(gDriver.unprepared, 0);

  FinishOldest();
  // One of two messages is done: its header is unprepared, yet the wait still fails because of the
  // other.
  EXPECT_FALSE(output->WaitUntilSent(std::chrono::milliseconds(0)));
  EXPECT_EQ(gDriver.unprepared, 1);
  FinishOldest();
  EXPECT_TRUE(output->WaitUntilSent(std::chrono::milliseconds(0)));
  EXPECT_EQ(gDriver.unprepared, 2);
  EXPECT_TRUE(gDriver.prepared.empty());
  EXPECT_FALSE(output->Lost());
}

TEST_F(WinmmOutputTest, FullDriverBufferDropsTheMessageWithoutLosingThePort) {
  std::unique_ptr<MidiOutput> output = Open("mt32-pi");
  int sent = 0;
  while (sent < 1000 && output->Send(kHello)) ++sent;
  EXPECT_EQ(sent, 32);
  EXPECT_FALSE(output->Lost());
  FinishOldest();
  EXPECT_TRUE(output->Send(kHello)) << "room again once the driver is done with one";
  EXPECT_EQ(gDriver.unpreparedTooEarly, 0);
}

TEST_F(WinmmOutputTest, ClosingResetsTheDeviceAndUnpreparesWhatItHeld) {
  {
    std::unique_ptr<MidiOutput> output = Open("mt32-pi");
    ASSERT_TRUE(output->Send(kHello));
    ASSERT_TRUE(output->Send(kHello));
  }
  // Leaving the block destroyed the output with two messages pending. The reset has to come before
  // unpreparing, since it is what marks both headers done; otherwise the check in FakeUnprepare
  // would fail.
  EXPECT_TRUE(gDriver.reset);
  EXPECT_TRUE(gDriver.closed);
  EXPECT_EQ(gDriver.unprepared, 2);
  EXPECT_TRUE(gDriver.prepared.empty());
}

// A driver that gives the messages back on its own thread after reset:
// closing waits for them, unprepares them, and closes once.
TEST_F(WinmmOutputTest, ClosingWaitsForADriverThatReturnsMessagesLater) {
  gDriver.asynchronous = true;
  gDriver.returnAfter = std::chrono::milliseconds(150);
  {
    std::unique_ptr<MidiOutput> output = Open("mt32-pi");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(output->Send(kHello));
  }
  gDriver.lateReturn.join();
  std::lock_guard lock(gDriver.mutex);
  EXPECT_TRUE(gDriver.reset);
  EXPECT_EQ(gDriver.closeRefused, 0) << "closed while the driver still held messages";
  EXPECT_TRUE(gDriver.closed);
  EXPECT_EQ(gDriver.unpreparedTooEarly, 0);
  EXPECT_EQ(gDriver.unprepared, 3);
  EXPECT_TRUE(gDriver.prepared.empty());
}

// A driver that keeps the messages: closing gives up after its time limit and
// leaves the headers and the callback's state allocated, so the driver's late
// calls land on live memory.
TEST_F(WinmmOutputTest, ClosingGivesUpInTimeOnADriverThatKeepsItsMessages) {
  gDriver.asynchronous = true;
  const auto started = std::chrono::steady_clock::now();
  {
    std::unique_ptr<MidiOutput> output = Open("mt32-pi");
    ASSERT_TRUE(output->Send(kHello));
    ASSERT_TRUE(output->Send(kHello));
  }
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, std::chrono::milliseconds(1500));
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_FALSE(gDriver.closed);
  EXPECT_EQ(gDriver.unprepared, 0);
  EXPECT_EQ(gDriver.unpreparedTooEarly, 0) << "unprepared a header the driver held";
  // The driver lets go at last, on a thread of its own.
  std::thread late([] {
    std::lock_guard lock(gDriver.mutex);
    for (MIDIHDR* header : gDriver.delivered) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(header->lpData);
      EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + header->dwBufferLength), kHello);
    }
    while (!gDriver.delivered.empty()) FinishOldestLocked();
  });
  late.join();
}

TEST_F(WinmmOutputTest, DriverGoneOrDeviceClosedLosesThePortAndTellsOnce) {
  for (const bool byClose : {false, true}) {
    SetUp();
    std::unique_ptr<MidiOutput> output = Open("mt32-pi");
    std::atomic<int> told = 0;
    std::atomic<DWORD> toldOn = 0;
    output->SetChangeHandler([&] {
      toldOn = GetCurrentThreadId();
      ++told;
    });
    ASSERT_TRUE(output->Send(kHello));
    if (byClose) {
      Tell(MOM_CLOSE, 0);  // on this thread, as the driver's
      for (int i = 0; i < 500 && told == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_NE(toldOn.load(), GetCurrentThreadId()) << "the handler ran in the driver's callback";
    } else {
      gDriver.sendResult = MMSYSERR_NODRIVER;
      EXPECT_FALSE(output->Send(kHello));
    }
    EXPECT_TRUE(output->Lost()) << byClose;
    EXPECT_FALSE(output->Send(kHello));
    EXPECT_EQ(told.load(), 1) << byClose;
    EXPECT_EQ(MidiStatusText(*output), "MIDI: mt32-pi is gone");
  }
}

// Needs no fake driver, as the formatter works on names alone: the index is right-aligned in five
// columns, then two spaces and the name.
TEST(WinmmPortTable, ListingNumbersEachDevice) {
  const std::vector<std::string> names = {"Microsoft GS Wavetable Synth", "mt32-pi"};
  EXPECT_EQ(FormatWinmmPortList(names),
            " Port  Name\n"
            "    0  Microsoft GS Wavetable Synth\n"
            "    1  mt32-pi\n");
}

}  // namespace
}  // namespace glowpad::midi
