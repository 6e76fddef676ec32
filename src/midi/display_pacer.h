// SPDX-License-Identifier: MIT
// Paces the live display messages: while the message field is edited, the
// device's display follows the field's text, one display message at most
// every 40 ms (first-generation units overflow their input buffer when sent
// faster). States are coalesced: the field's last state is always sent, no
// state is sent twice in a row, and nothing queues up behind a fast typist.
//
// Pure: offers and questions come with the time (monotonic seconds, the
// console's clock), so the program drives it from its own event loop, and
// tests from a clock they set.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "sysex/display_kinds.h"
#include "sysex/display_message.h"

namespace glowpad::midi {

inline constexpr std::chrono::milliseconds kDisplayMessageSpacing{40};
inline constexpr double kDisplayMessageInterval =
    std::chrono::duration<double>(kDisplayMessageSpacing).count();  // seconds

class DisplayPacer {
 public:
  // `settings`: the unit and the model of the messages, padded by the
  // model's rule (the MT-32's always: units with control ROM 2.x keep what a
  // shorter text does not overwrite; the others' only with --pad, since
  // their receivers show a text as typed and scroll a padded one off).
  explicit DisplayPacer(sysex::DisplaySettings settings = {}, double interval = kDisplayMessageInterval)
      : settings_(settings), interval_(interval) {
    if (sysex::TextRow(settings_.model).alwaysPaddedLive) settings_.pad = true;
  }

  // The field's text changed (or may have): its display message replaces
  // whatever waits. Returns the message to send now, if one is due. A text
  // the unit refuses (an empty one with no data) is not sent, and what
  // waited for an earlier state goes too.
  std::optional<sysex::Bytes> OfferText(std::string_view fieldText, double now);
  // The same for a message already built.
  std::optional<sysex::Bytes> Offer(sysex::Bytes message, double now);

  // The text was accepted: its message goes out once more, even if the device
  // shows it already (after the live one, if that still waits).
  std::optional<sysex::Bytes> RepeatText(std::string_view fieldText, double now);

  // The device came back (restarted, plugged in again) and shows something
  // else: the text's message goes out at once, whatever was sent before.
  std::optional<sysex::Bytes> RestartText(std::string_view fieldText, double now);

  // The message to send now, if one waits and the interval since the last
  // one has passed. Call it when the deadline comes.
  std::optional<sysex::Bytes> TakeDue(double now);

  // When a waiting message becomes due (it may be in the past); nullopt when
  // nothing waits, so the program can sleep without a timeout.
  std::optional<double> Deadline() const;

 private:
  // The message of the field's text; nullopt when the unit refuses it.
  std::optional<sysex::Bytes> MessageFor(std::string_view fieldText) const;

  sysex::DisplaySettings settings_;
  const double interval_;
  std::optional<sysex::Bytes> waiting_;   // the state still to send
  bool repeatWaiting_ = false;            // send `waiting_` twice (accepted text)
  std::optional<sysex::Bytes> lastSent_;  // what the device shows
  std::optional<double> lastSentAt_;
};

}  // namespace glowpad::midi
