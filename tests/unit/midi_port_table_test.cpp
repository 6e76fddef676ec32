// SPDX-License-Identifier: MIT
// Which port a PORT argument picks, over tables as the ALSA sequencer and the
// JACK server list them, and the --list-ports listing of such tables.
#include "midi/port_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glowpad::midi {
namespace {

const std::vector<AlsaPort> kAlsaPorts = {
    {14, "Midi Through", 0, "Midi Through Port-0"},
    {20, "UM-ONE", 0, "UM-ONE MIDI 1"},
    {128, "Munt MT-32", 0, "Standard"},
    {129, "mt32-pi", 0, "mt32-pi MIDI 1"},
    {130, "MT-32 Emulator", 1, "MIDI in 2"},
    {130, "MT-32 Emulator", 0, "MIDI in"},
    {131, "Synth", 0, "in"},
    {132, "Synth Pro", 0, "in"},
    {133, "Twin", 0, "in"},
    {134, "Twin", 0, "in"},
    {135, "v1.2 Synth", 3, "in"},
};

struct MatchCase {
  const char* argument;
  const char* chosen;  // the port picked, or nullptr when the error is expected
  const char* error;
};

void ExpectOutcome(const MatchCase& c, const std::optional<std::string>& chosen,
                   const std::string& error) {
  SCOPED_TRACE(c.argument);
  if (c.chosen) {
    ASSERT_TRUE(chosen) << error;
    EXPECT_EQ(*chosen, c.chosen);
  } else {
    EXPECT_FALSE(chosen);
    EXPECT_EQ(error, c.error);
  }
}

TEST(MidiPortTableTest, AlsaPortByNumbersOrName) {
  // Ports picked are shown as "client:port".
  const MatchCase cases[] = {
      // Numbers, as aconnect takes them; a client alone means its lowest port.
      {"128:0", "128:0", nullptr},
      {"130:1", "130:1", nullptr},
      {"130", "130:0", nullptr},
      {"130.1", "130:1", nullptr},
      // Names: whole, in any case, or a unique beginning.
      {"Munt MT-32", "128:0", nullptr},
      {"munt mt-32", "128:0", nullptr},
      {"MUNT", "128:0", nullptr},
      {"mt32-pi", "129:0", nullptr},
      {"mt32", "129:0", nullptr},
      {"MT-32 Emulator:1", "130:1", nullptr},
      {"mt-32 emulator", "130:0", nullptr},
      // An exact name wins over the longer names it begins.
      {"Synth", "131:0", nullptr},
      {"synth p", "132:0", nullptr},
      // aconnect's quotes; a separator not followed by a number is part of the name.
      {"\"Midi Through\":0", "14:0", nullptr},
      {"'UM-ONE'", "20:0", nullptr},
      {"v1.2 Synth", "135:3", nullptr},
      // Ambiguous: every candidate listed, one per client.
      {"mt", nullptr, "\"mt\" matches 2 ports: 129:0 \"mt32-pi\", 130:0 \"MT-32 Emulator\""},
      {"twin", nullptr, "\"twin\" matches 2 ports: 133:0 \"Twin\", 134:0 \"Twin\""},
      // No match.
      {"x", nullptr, "no port matches \"x\"; glowpad --list-ports shows them"},
      {"128:5", nullptr, "no port matches \"128:5\"; glowpad --list-ports shows them"},
      {"200:0", nullptr, "no port matches \"200:0\"; glowpad --list-ports shows them"},
      {"Munt MT-32:3", nullptr,
       "no port matches \"Munt MT-32:3\"; glowpad --list-ports shows them"},
      {"99999999999:0", nullptr,
       "no port matches \"99999999999:0\"; glowpad --list-ports shows them"},
      {"", nullptr, "no port matches \"\"; glowpad --list-ports shows them"},
  };
  for (const MatchCase& c : cases) {
    std::string error;
    const std::optional<AlsaPort> port = MatchAlsaPort(c.argument, kAlsaPorts, &error);
    std::optional<std::string> address;
    if (port) address = std::to_string(port->client) + ":" + std::to_string(port->port);
    ExpectOutcome(c, address, error);
  }
}

TEST(MidiPortTableTest, ChosenAlsaPortCarriesItsNames) {
  std::string error;
  const std::optional<AlsaPort> port = MatchAlsaPort("mt32", kAlsaPorts, &error);
  ASSERT_TRUE(port);
  EXPECT_EQ(*port, (AlsaPort{129, "mt32-pi", 0, "mt32-pi MIDI 1"}));
}

TEST(MidiPortTableTest, NoAlsaPortsMatchNothing) {
  std::string error;
  EXPECT_FALSE(MatchAlsaPort("14:0", {}, &error));
  EXPECT_EQ(error, "no port matches \"14:0\"; glowpad --list-ports shows them");
}

const std::vector<std::string> kJackPorts = {
    "midi-monitor:input",
    "midi-monitor-2:input",
    "fluidsynth:midi_00",
    "zynaddsubfx:midi_input",
    "a2j:Munt MT-32 [128] (playback): Standard",
};

TEST(MidiPortTableTest, JackPortByFullNameClientOrPart) {
  const MatchCase cases[] = {
      {"jack:midi-monitor-2:input", "midi-monitor-2:input", nullptr},
      // A client's name picks its port, although it is part of another name too.
      {"jack:midi-monitor", "midi-monitor:input", nullptr},
      {"jack:MIDI-Monitor", "midi-monitor:input", nullptr},
      {"jack:fluid", "fluidsynth:midi_00", nullptr},
      {"jack:midi_in", "zynaddsubfx:midi_input", nullptr},
      {"jack:munt mt-32", "a2j:Munt MT-32 [128] (playback): Standard", nullptr},
      {"jack:monitor-2", "midi-monitor-2:input", nullptr},
      {"jack:midi", nullptr,
       "\"jack:midi\" matches 4 ports: \"midi-monitor:input\", \"midi-monitor-2:input\", "
       "\"fluidsynth:midi_00\", \"zynaddsubfx:midi_input\""},
      {"jack:input", nullptr,
       "\"jack:input\" matches 3 ports: \"midi-monitor:input\", \"midi-monitor-2:input\", "
       "\"zynaddsubfx:midi_input\""},
      {"jack:nothing", nullptr,
       "no port matches \"jack:nothing\"; glowpad --list-ports shows them"},
      {"jack:", nullptr, "no port matches \"jack:\"; glowpad --list-ports shows them"},
  };
  for (const MatchCase& c : cases) {
    std::string error;
    const std::optional<std::string> port = MatchJackPort(c.argument, kJackPorts, &error);
    ExpectOutcome(c, port, error);
  }
}

TEST(MidiPortTableTest, OnlyTheJackPrefixNamesJack) {
  EXPECT_TRUE(NamesJackPort("jack:midi-monitor"));
  EXPECT_TRUE(NamesJackPort("jack:"));
  EXPECT_FALSE(NamesJackPort("jack"));
  EXPECT_FALSE(NamesJackPort("JACK:x"));
  EXPECT_FALSE(NamesJackPort("128:0"));
}

TEST(MidiPortTableTest, ListingHasTheColumnsOfAplaymidi) {
  const std::vector<AlsaPort> alsa = {
      {14, "Midi Through", 0, "Midi Through Port-0"},
      {128, "A client name that is longer than its column", 10, "Port"},
  };
  const std::vector<std::string> jack = {"midi-monitor:input", "fluidsynth:midi_00"};
  EXPECT_EQ(FormatPortList(alsa, jack),
            " Port    Client name                      Port name\n"
            " 14:0    Midi Through                     Midi Through Port-0\n"
            "128:10   A client name that is longer tha Port\n"
            "jack     midi-monitor                     input\n"
            "jack     fluidsynth                       midi_00\n");
}

TEST(MidiPortTableTest, EmptyListingIsTheHeader) {
  EXPECT_EQ(FormatPortList({}, {}), " Port    Client name                      Port name\n");
}

}  // namespace
}  // namespace glowpad::midi
