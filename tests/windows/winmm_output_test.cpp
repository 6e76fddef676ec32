// SPDX-License-Identifier: MIT
// The WinMM MIDI output on a stand-in device (wine has no MIDI device): the
// port chosen by number or name, each message in a prepared header of its own
// that is unprepared only once the driver is done with it, a full driver
// buffer, and a device that goes away. The "no device" path runs for real in
// the command-line end-to-end test.
#include "midi/winmm/winmm_output.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "midi/midi_ports.h"
#include "midi/winmm/winmm_port_table.h"

namespace glowpad::midi {
namespace {

// One fake driver for the whole process; each test starts it afresh.
struct FakeDriver {
  // A name's index is its device id, as FakeCaps looks it up and FakeOpen records it.
  std::vector<std::wstring> names;
  MMRESULT openResult = MMSYSERR_NOERROR;
  MMRESULT sendResult = MMSYSERR_NOERROR;
  // FakeOpen stores this and the instance value; Tell needs both, so it may run only after a
  // successful open.
  DWORD_PTR callback = 0;
  DWORD_PTR instance = 0;
  // Starts at a number outside the test's port list, so an open that never happened can't pass for
  // id 0.
  UINT openedId = 99;
  std::vector<MIDIHDR*> prepared;    // prepared and not yet unprepared
  std::vector<MIDIHDR*> delivered;   // handed over by midiOutLongMsg, not yet done
  std::vector<std::vector<std::uint8_t>> messages;
  int unprepared = 0;
  bool reset = false;
  bool closed = false;
};
FakeDriver gDriver;
HMIDIOUT const kDevice = reinterpret_cast<HMIDIOUT>(0x1234);

// Calls the output's callback directly on the test's own thread, so whatever the callback does is
// complete when this returns and tests can check it without waiting.
void Tell(UINT message, DWORD_PTR first) {
  using Callback = void(CALLBACK*)(HMIDIOUT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);
  reinterpret_cast<Callback>(gDriver.callback)(kDevice, message, gDriver.instance, first, 0);
}

// The driver has played the oldest message it holds.
void FinishOldest() {
  ASSERT_FALSE(gDriver.delivered.empty());
  MIDIHDR* header = gDriver.delivered.front();
  // Removed before the callback runs, so the driver no longer counts the header as held when the
  // output hears of it.
  gDriver.delivered.erase(gDriver.delivered.begin());
  // The done flag must be set before MOM_DONE is told, because FakeUnprepare checks it if the
  // header is unprepared.
  header->dwFlags |= MHDR_DONE;
  Tell(MOM_DONE, reinterpret_cast<DWORD_PTR>(header));
}

UINT WINAPI FakeCount() { return static_cast<UINT>(gDriver.names.size()); }
MMRESULT WINAPI FakeCaps(UINT_PTR id, LPMIDIOUTCAPSW caps, UINT) {
  if (id >= gDriver.names.size()) return MMSYSERR_BADDEVICEID;
  *caps = {};
  // Copies at most MAXPNAMELEN - 1 characters into the zeroed structure, so a longer name is cut
  // but still ends in a null.
  std::wcsncpy(caps->szPname, gDriver.names[id].c_str(), MAXPNAMELEN - 1);
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeOpen(LPHMIDIOUT device, UINT id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  EXPECT_EQ(flags, static_cast<DWORD>(CALLBACK_FUNCTION));
  // A refused open leaves the handle, the id and the callback untouched.
  if (gDriver.openResult != MMSYSERR_NOERROR) return gDriver.openResult;
  *device = kDevice;
  gDriver.openedId = id;
  gDriver.callback = callback;
  gDriver.instance = instance;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeClose(HMIDIOUT) {
  gDriver.closed = true;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakePrepare(HMIDIOUT, LPMIDIHDR header, UINT) {
  header->dwFlags |= MHDR_PREPARED;
  gDriver.prepared.push_back(header);
  return MMSYSERR_NOERROR;
}
// Accepts a header that is done, or any header while sends are set to fail, since a refused
// message never gets MHDR_DONE.
MMRESULT WINAPI FakeUnprepare(HMIDIOUT, LPMIDIHDR header, UINT) {
  // Unpreparing a header the driver still holds is an error in WinMM.
  EXPECT_TRUE((header->dwFlags & MHDR_DONE) != 0 || gDriver.sendResult != MMSYSERR_NOERROR)
      << "unprepared before the driver was done with it";
  std::erase(gDriver.prepared, header);
  ++gDriver.unprepared;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeLongMsg(HMIDIOUT, LPMIDIHDR header, UINT) {
  // Refuses before recording anything, so a failed message appears in neither messages nor
  // delivered.
  if (gDriver.sendResult != MMSYSERR_NOERROR) return gDriver.sendResult;
  EXPECT_TRUE(header->dwFlags & MHDR_PREPARED);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(header->lpData);
  // Copies the bytes, so a test can compare them after the header and its buffer are gone.
  gDriver.messages.emplace_back(bytes, bytes + header->dwBufferLength);
  gDriver.delivered.push_back(header);
  return MMSYSERR_NOERROR;
}
// Finishes every held header, oldest first, before returning, as midiOutReset does with pending
// buffers. The loop ends because FinishOldest removes one header each time.
MMRESULT WINAPI FakeReset(HMIDIOUT) {
  gDriver.reset = true;
  while (!gDriver.delivered.empty()) FinishOldest();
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

// A complete system exclusive message of 15 bytes, framed by F0 and F7.
const std::vector<std::uint8_t> kHello = {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48,
                                          0x45, 0x4C, 0x4C, 0x4F, 0x6C, 0xF7};

class WinmmOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gDriver = FakeDriver{};
    // The last two names both begin with "mt" when case is ignored, which gives the tests an
    // ambiguous prefix.
    gDriver.names = {L"Microsoft GS Wavetable Synth", L"mt32-pi", L"MT-32 Emulator \u266a"};
  }
  // Reports a failed open with its error text but still returns null, so a caller that goes on
  // must be ready for that.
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
  // "mt32" fits only id 1, because id 2 has a hyphen after "MT"; "MT-" fits only id 2 for the same
  // reason.
  const struct {
    const char* argument;
    UINT id;
    const char* name;
  } kPicks[] = {{"1", 1, "mt32-pi"}, {"mt32", 1, "mt32-pi"}, {"microsoft gs wavetable synth", 0, "Microsoft GS Wavetable Synth"},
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
  // The bound of 1000 stops the loop if no send is ever refused.
  int sent = 0;
  while (sent < 1000 && output->Send(kHello)) ++sent;
  // FakeLongMsg accepts everything here, so the limit of 32 pending messages is the output's own;
  // the 33rd send returns false.
  EXPECT_EQ(sent, 32);
  EXPECT_FALSE(output->Lost());
  FinishOldest();
  EXPECT_TRUE(output->Send(kHello)) << "room again once the driver is done with one";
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

TEST_F(WinmmOutputTest, DriverGoneOrDeviceClosedLosesThePortAndTellsOnce) {
  for (const bool byClose : {false, true}) {
    // Each round needs a fresh driver, or state from the first, such as the failing sendResult,
    // would carry over into the second.
    SetUp();
    std::unique_ptr<MidiOutput> output = Open("mt32-pi");
    int told = 0;
    output->SetChangeHandler([&told] { ++told; });
    ASSERT_TRUE(output->Send(kHello));
    if (byClose) {
      Tell(MOM_CLOSE, 0);
    } else {
      // The first message is already held; only the next send meets the missing driver.
      gDriver.sendResult = MMSYSERR_NODRIVER;
      EXPECT_FALSE(output->Send(kHello));
    }
    EXPECT_TRUE(output->Lost()) << byClose;
    // A send after the loss fails too and must not call the handler again, so told stays at 1.
    EXPECT_FALSE(output->Send(kHello));
    EXPECT_EQ(told, 1) << byClose;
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
