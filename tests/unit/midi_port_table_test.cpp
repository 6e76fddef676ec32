// SPDX-License-Identifier: MIT
// Which port a PORT argument picks, over tables as the ALSA sequencer and the
// JACK server list them, and the --list-ports listing of such tables.
#include "midi/port_table.h"

#include <gtest/gtest.h>

#include <sstream>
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

void ExpectOutcome(const MatchCase& c, const std::optional<std::string>& chosen, const std::string& error) {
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
      {"Munt MT-32:3", nullptr, "no port matches \"Munt MT-32:3\"; glowpad --list-ports shows them"},
      {"99999999999:0", nullptr, "no port matches \"99999999999:0\"; glowpad --list-ports shows them"},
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
      {"jack:nothing", nullptr, "no port matches \"jack:nothing\"; glowpad --list-ports shows them"},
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

TEST(MidiPortTableTest, WhyNoPortWasChosenIsTold) {
  const struct {
    const char* argument;
    PortProblem problem;
  } cases[] = {
      {"x", PortProblem::kNoMatch},     {"", PortProblem::kNoMatch},
      {"mt", PortProblem::kSeveral},    {"jack:nothing", PortProblem::kNoMatch},
      {"jack:", PortProblem::kNoMatch}, {"jack:midi", PortProblem::kSeveral},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    std::string error;
    PortProblem problem = PortProblem::kRefused;
    if (NamesJackPort(c.argument)) {
      EXPECT_FALSE(MatchJackPort(c.argument, kJackPorts, &error, &problem));
    } else {
      EXPECT_FALSE(MatchAlsaPort(c.argument, kAlsaPorts, &error, &problem));
    }
    EXPECT_EQ(problem, c.problem);
  }
}

// A name no sequencer port has but a JACK port has is hinted at, as -p
// would take it.
TEST(MidiPortTableTest, JackPortsAreHintedAtForAnAlsaNameTheyMatch) {
  EXPECT_EQ(JackPortHint("midi-monitor", kJackPorts), "did you mean -p jack:midi-monitor?");
  EXPECT_EQ(JackPortHint("fluid", kJackPorts), "did you mean -p jack:fluid?");
  EXPECT_EQ(JackPortHint("midi", kJackPorts), "");  // several
  EXPECT_EQ(JackPortHint("organ", kJackPorts), "");
  EXPECT_EQ(JackPortHint("synth", kJackPorts), "did you mean -p jack:synth?");  // fluidsynth
  EXPECT_EQ(JackPortHint("", kJackPorts), "");
  EXPECT_EQ(JackPortHint("midi-monitor", {}), "");
}

// A USB interface plugged in again, or a synthesiser restarted, gets a new
// client number: the names tell it.
TEST(MidiPortTableTest, AReturnedPortIsKnownByItsNames) {
  const AlsaPort gone{20, "UM-ONE", 0, "UM-ONE MIDI 1"};
  const std::vector<AlsaPort> later = {
      {14, "Midi Through", 0, "Midi Through Port-0"},
      {24, "UM-ONE", 1, "UM-ONE MIDI 2"},
      {24, "UM-ONE", 0, "UM-ONE MIDI 1"},
  };
  EXPECT_EQ(FindReturnedPort(gone, later), (AlsaPort{24, "UM-ONE", 0, "UM-ONE MIDI 1"}));
  EXPECT_EQ(FindReturnedPort(gone, std::vector<AlsaPort>(later.begin(), later.begin() + 2)), std::nullopt);
  EXPECT_EQ(FindReturnedPort({128, "Munt MT-32", 0, "Standard"}, later), std::nullopt);
}

// The first column is exactly what -p takes, never cut: a long JACK client
// name is listed whole, and each column is as wide as its longest entry.
TEST(MidiPortTableTest, ListingStartsWithWhatPortTakes) {
  const std::string longClient(54, 'c');
  const std::vector<AlsaPort> alsa = {
      {14, "Midi Through", 0, "Midi Through Port-0"},
      {128, "A client name that is longer than its column used to be", 10, "Port"},
  };
  const std::vector<std::string> jack = {"midi-monitor:input", longClient + ":in", "Munt MT-32:Standard"};
  const std::string list = FormatPortList(alsa, jack);
  const std::string argumentColumn(std::string("jack:") + longClient + ":in  ");
  const auto row = [&](std::string argument, std::string client, std::string port) {
    argument.resize(argumentColumn.size(), ' ');
    client.resize(alsa[1].clientName.size() + 2, ' ');
    return argument + client + port + "\n";
  };
  EXPECT_EQ(list, row("Port", "Client name", "Port name") + row("14:0", "Midi Through", "Midi Through Port-0") +
                      row("128:10", "A client name that is longer than its column used to be", "Port") +
                      row("jack:midi-monitor:input", "midi-monitor", "input") +
                      row("jack:" + longClient + ":in", longClient, "in") +
                      row("jack:Munt MT-32:Standard", "Munt MT-32", "Standard"));

  // Each line's first column, up to where the header's second begins, picks
  // the line's own port.
  std::istringstream lines(list);
  std::string header;
  std::getline(lines, header);
  const std::size_t clientColumn = header.find("Client name");
  for (std::string line; std::getline(lines, line);) {
    std::string argument = line.substr(0, clientColumn);
    argument.erase(argument.find_last_not_of(' ') + 1);
    SCOPED_TRACE(argument);
    std::string error;
    if (NamesJackPort(argument)) {
      const std::optional<std::string> port = MatchJackPort(argument, jack, &error);
      ASSERT_TRUE(port) << error;
      EXPECT_EQ("jack:" + *port, argument);
    } else {
      const std::optional<AlsaPort> port = MatchAlsaPort(argument, alsa, &error);
      ASSERT_TRUE(port) << error;
      EXPECT_EQ(PortArgument(*port), argument);
    }
  }
}

TEST(MidiPortTableTest, EmptyListingIsTheHeader) {
  EXPECT_EQ(FormatPortList({}, {}), "Port  Client name  Port name\n");
}

}  // namespace
}  // namespace glowpad::midi
