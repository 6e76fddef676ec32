// SPDX-License-Identifier: MIT
// The ALSA sequencer output's and the monitor input's reading of the
// sequencer's announcements: which of them mean that the destination (or the
// source subscribed to) has gone, and which may tell of its return. (Sending itself needs a sound
// kernel; where there is none, opening fails with one clear line, see
// midi_ports_test.cpp.)
#if GLOWPAD_HAVE_ALSA_SEQ

#include "midi/alsa/alsa_seq_input.h"
#include "midi/alsa/alsa_seq_output.h"

#include <gtest/gtest.h>

namespace glowpad::midi {
namespace {

// Client number first, then port, the order of snd_seq_addr_t's fields. They are unsigned char,
// and brace initialisation refuses an int without the casts; a number above 255 would be cut to
// its low eight bits.
snd_seq_addr_t Address(int client, int port) {
  return {static_cast<unsigned char>(client), static_cast<unsigned char>(port)};
}

snd_seq_event_t Announcement(int type, snd_seq_addr_t about) {
  snd_seq_event_t event;
  // Zeroes the whole event, so it has to come before the fields are set; without it the fields
  // left alone would hold indeterminate values.
  snd_seq_ev_clear(&event);
  event.type = static_cast<snd_seq_event_type_t>(type);
  event.data.addr = about;
  return event;
}

// An unsubscription names both ends in data.connect, which shares a union with data.addr, so the
// event's type must be known before either member is read.
snd_seq_event_t Unsubscribed(snd_seq_addr_t sender, snd_seq_addr_t dest) {
  snd_seq_event_t event;
  snd_seq_ev_clear(&event);
  event.type = SND_SEQ_EVENT_PORT_UNSUBSCRIBED;
  event.data.connect.sender = sender;
  event.data.connect.dest = dest;
  return event;
}

// The connection runs from self to destination, and only that pair in that order counts as taken
// down. A client's exit is matched on the client number, so 128:0 ends the destination 128:1,
// while a port's exit needs client and port to match.
TEST(MidiAlsaTest, AnnouncementsOfTheDestinationsEndMeanLoss) {
  const snd_seq_addr_t self = Address(130, 0);
  const snd_seq_addr_t destination = Address(128, 1);
  struct Case {
    const char* what;
    snd_seq_event_t event;
    bool lost;
  };
  const Case cases[] = {
      {"the destination's client ended", Announcement(SND_SEQ_EVENT_CLIENT_EXIT, Address(128, 0)), true},
      {"another client ended", Announcement(SND_SEQ_EVENT_CLIENT_EXIT, Address(129, 0)), false},
      {"the destination port ended", Announcement(SND_SEQ_EVENT_PORT_EXIT, Address(128, 1)), true},
      {"another port of its client ended", Announcement(SND_SEQ_EVENT_PORT_EXIT, Address(128, 0)), false},
      {"our connection was taken down", Unsubscribed(self, destination), true},
      {"another connection to it was taken down", Unsubscribed(Address(131, 0), destination), false},
      {"a connection of ours elsewhere was taken down", Unsubscribed(self, Address(14, 0)), false},
      {"a client started", Announcement(SND_SEQ_EVENT_CLIENT_START, Address(128, 0)), false},
      {"a port changed", Announcement(SND_SEQ_EVENT_PORT_CHANGE, Address(128, 1)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AnnouncesLoss(c.event, self, destination), c.lost);
  }
}

// MayAnnounceReturn sees the event without a destination, so the type decides and 128:0 serves
// every row. A started client is not enough: a connection needs a port, whose creation is
// announced by its own PORT_START.
TEST(MidiAlsaTest, PortsStartingOrChangingMayBeTheDestinationComeBack) {
  const struct {
    int type;
    bool mayReturn;
  } cases[] = {
      {SND_SEQ_EVENT_PORT_START, true},       {SND_SEQ_EVENT_PORT_CHANGE, true}, {SND_SEQ_EVENT_CLIENT_CHANGE, true},
      {SND_SEQ_EVENT_CLIENT_START, false},    {SND_SEQ_EVENT_PORT_EXIT, false},  {SND_SEQ_EVENT_CLIENT_EXIT, false},
      {SND_SEQ_EVENT_PORT_SUBSCRIBED, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(MayAnnounceReturn(Announcement(c.type, Address(128, 0))), c.mayReturn);
  }
}

// The input's connection runs the other way, from source to self, and AnnouncesSourceLoss takes
// its two addresses in that order. The reversed pair must therefore not count, and neither must an
// exit that carries our own client number, 130.
TEST(MidiAlsaTest, AnnouncementsOfTheSourcesEndMeanLoss) {
  const snd_seq_addr_t self = Address(130, 0);
  const snd_seq_addr_t source = Address(128, 1);
  struct Case {
    const char* what;
    snd_seq_event_t event;
    bool lost;
  };
  const Case cases[] = {
      {"the source's client ended", Announcement(SND_SEQ_EVENT_CLIENT_EXIT, Address(128, 0)), true},
      {"our own client's number in an exit", Announcement(SND_SEQ_EVENT_CLIENT_EXIT, Address(130, 0)), false},
      {"the source port ended", Announcement(SND_SEQ_EVENT_PORT_EXIT, Address(128, 1)), true},
      {"another port of its client ended", Announcement(SND_SEQ_EVENT_PORT_EXIT, Address(128, 0)), false},
      {"our subscription was taken down", Unsubscribed(source, self), true},
      {"the reverse direction was taken down", Unsubscribed(self, source), false},
      {"its subscription elsewhere was taken down", Unsubscribed(source, Address(14, 0)), false},
      {"another source's subscription to us went", Unsubscribed(Address(129, 0), self), false},
      {"the source port changed", Announcement(SND_SEQ_EVENT_PORT_CHANGE, Address(128, 1)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AnnouncesSourceLoss(c.event, source, self), c.lost);
  }
}

}  // namespace
}  // namespace glowpad::midi

#endif
