// SPDX-License-Identifier: MIT
// Opening and listing ports where there is nothing to reach: no sequencer
// device (no sound kernel) and no JACK server of the name the test sets.
#include "midi/midi_ports.h"

#include "midi/port_table.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <sstream>
#include <string>

namespace glowpad::midi {
namespace {

bool HaveSequencerDevice() { return access("/dev/snd/seq", F_OK) == 0; }

// Points libjack at a server name that nothing serves, for the test's length.
class NoJackServer {
 public:
  NoJackServer() {
    if (const char* value = getenv(kVariable)) previous_ = value;
    const std::string name = "glowpad-none-" + std::to_string(getpid());
    setenv(kVariable, name.c_str(), 1);
  }
  ~NoJackServer() {
    if (previous_) {
      setenv(kVariable, previous_->c_str(), 1);
    } else {
      unsetenv(kVariable);
    }
  }
  NoJackServer(const NoJackServer&) = delete;
  NoJackServer& operator=(const NoJackServer&) = delete;

 private:
  static constexpr const char* kVariable = "JACK_DEFAULT_SERVER";
  std::optional<std::string> previous_;
};

// Neither a sequencer nor a JACK server: the line says what would give the
// machine a port, whichever kind was asked for.
TEST(MidiPortsTest, PortWhereThereAreNoneSaysWhatWouldMakeOne) {
  if (HaveSequencerDevice()) GTEST_SKIP() << "this machine has a sequencer";
  NoJackServer noServer;
  for (const char* port : {"128:0", "Munt MT-32", "mt", "jack:midi-monitor"}) {
    SCOPED_TRACE(port);
    std::string error;
    EXPECT_EQ(OpenMidiOutput(port, {}, &error), nullptr);
    EXPECT_EQ(error, kNoPortsAnywhere);
  }
  EXPECT_EQ(std::string(kNoPortsAnywhere),
            "no ALSA sequencer on this machine and no JACK server running; connect the MIDI device, load "
            "snd-virmidi (sudo modprobe snd-virmidi) or start a JACK server");
}

TEST(MidiPortsTest, JackPortWithoutServerBesideASequencerIsOneClearLine) {
  if (!HaveSequencerDevice()) GTEST_SKIP() << "this machine has no sequencer";
  NoJackServer noServer;
  std::string error;
  EXPECT_EQ(OpenMidiOutput("jack:midi-monitor", {}, &error), nullptr);
  EXPECT_EQ(error, "no JACK server running");
}

TEST(MidiPortsTest, ListingWithNeitherSequencerNorJackFails) {
  if (HaveSequencerDevice()) GTEST_SKIP() << "this machine has a sequencer";
  NoJackServer noServer;
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(ListMidiPorts(out, err), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "glowpad: no MIDI ports: " + std::string(kNoPortsAnywhere) + "\n");
}

}  // namespace
}  // namespace glowpad::midi
