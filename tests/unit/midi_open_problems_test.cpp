// SPDX-License-Identifier: MIT
// Why a port could not be opened, from what the libraries said: no system at
// all (the hint and the advice then apply) or a reason of its own.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "midi/port_table.h"
#if GLOWPAD_HAVE_ALSA_SEQ
#include "midi/alsa/alsa_seq_output.h"
#endif
#if GLOWPAD_HAVE_JACK
#include "midi/jack/jack_link.h"
#endif

namespace glowpad::midi {
namespace {

// The status is a plain int so that one row type holds both ALSA's negative errno values and
// JACK's status bits OR-ed together.
struct Case {
  int status;
  PortProblem problem;
  std::string text;
};

#if GLOWPAD_HAVE_ALSA_SEQ
// ENOENT and ENODEV both have to end as kNoSystem with the same text. The other codes are kRefused
// and carry the system's own words for the error, which are the English ones here, so the rows
// hold in an untranslated locale. EACCES alone gets a hint added.
TEST(MidiOpenProblems, SequencerThatCannotBeOpened) {
  const Case cases[] = {
      {-ENOENT, PortProblem::kNoSystem, "no ALSA sequencer on this machine"},
      {-ENODEV, PortProblem::kNoSystem, "no ALSA sequencer on this machine"},
      {-EACCES, PortProblem::kRefused,
       "cannot open the ALSA sequencer: Permission denied (/dev/snd/seq is for the audio group)"},
      {-EBUSY, PortProblem::kRefused, "cannot open the ALSA sequencer: Device or resource busy"},
      {-ENOMEM, PortProblem::kRefused, "cannot open the ALSA sequencer: Cannot allocate memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    const PortError error = AlsaOpenProblem(c.status);
    EXPECT_EQ(error.problem, c.problem);
    EXPECT_EQ(error.text, c.text);
  }
}
#endif

#if GLOWPAD_HAVE_JACK
// JackFailure is set in every row, so the bits beside it decide. JackServerFailed counts as no
// system only without JackVersionError: with both set, the version mismatch has to win.
// JackFailure alone falls through to the text that shows the number, 1.
TEST(MidiOpenProblems, JackClientThatCannotBeOpened) {
  const Case cases[] = {
      {JackFailure | JackServerFailed, PortProblem::kNoSystem, "no JACK server running"},
      {JackFailure | JackServerFailed | JackVersionError, PortProblem::kRefused,
       "the JACK server speaks another protocol version than libjack"},
      {JackFailure | JackShmFailure, PortProblem::kRefused, "cannot use the JACK server's shared memory"},
      {JackFailure | JackServerError, PortProblem::kRefused, "the JACK server fails to answer"},
      {JackFailure | JackInitFailure, PortProblem::kRefused, "cannot start a JACK client"},
      {JackFailure, PortProblem::kRefused, "the JACK server refuses a client (status 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // OR-ing the enumerators gives an int, which C++ does not turn back into the enum without a
    // cast.
    const PortError error = JackOpenProblem(static_cast<jack_status_t>(c.status));
    EXPECT_EQ(error.problem, c.problem);
    EXPECT_EQ(error.text, c.text);
  }
}
#endif

}  // namespace
}  // namespace glowpad::midi
