// SPDX-License-Identifier: MIT
#include "midi/display_pacer.h"

#include <utility>

namespace glowpad::midi {

// Padded as the constructor says: on the MT-32 the whole display follows the
// field, a shortened text included.
std::optional<sysex::Bytes> DisplayPacer::MessageFor(std::string_view fieldText) const {
  if (sysex::TextRefusal(fieldText, settings_)) return std::nullopt;
  return sysex::Message(fieldText, settings_).bytes();
}

std::optional<sysex::Bytes> DisplayPacer::OfferText(std::string_view fieldText, double now) {
  std::optional<sysex::Bytes> message = MessageFor(fieldText);
  if (!message) {
    waiting_.reset();
    repeatWaiting_ = false;
    return std::nullopt;
  }
  return Offer(std::move(*message), now);
}

// An offer equal to the waiting message changes nothing, not even a pending repeat; a different
// one cancels the repeat.
std::optional<sysex::Bytes> DisplayPacer::Offer(sysex::Bytes message, double now) {
  if (waiting_ != message) {
    repeatWaiting_ = false;
    // Back to what the device shows: nothing needs to go out.
    if (lastSent_ == message) {
      // For example, A was sent, AB waits, and the added letter is deleted before AB is due: A is
      // offered and AB is dropped.
      waiting_.reset();
    } else {
      waiting_ = std::move(message);
    }
  }
  return TakeDue(now);
}

std::optional<sysex::Bytes> DisplayPacer::RepeatText(std::string_view fieldText, double now) {
  std::optional<sysex::Bytes> message = MessageFor(fieldText);
  if (!message) return OfferText(fieldText, now);
  if (waiting_ == message) {
    repeatWaiting_ = true;
  } else {
    waiting_ = std::move(message);
    repeatWaiting_ = false;
  }
  return TakeDue(now);
}

std::optional<sysex::Bytes> DisplayPacer::RestartText(std::string_view fieldText, double now) {
  lastSent_.reset();
  lastSentAt_.reset();
  waiting_ = MessageFor(fieldText);  // nothing, for a text the unit refuses
  repeatWaiting_ = false;
  return TakeDue(now);
}

std::optional<sysex::Bytes> DisplayPacer::TakeDue(double now) {
  const std::optional<double> deadline = Deadline();
  if (!deadline || now < *deadline) return std::nullopt;
  sysex::Bytes message = *waiting_;
  if (repeatWaiting_) {
    // waiting_ is kept for the second sending: with 0.04 s spacing, a first at 10.00 makes the
    // second due at 10.04.
    repeatWaiting_ = false;
  } else {
    waiting_.reset();
  }
  lastSent_ = message;
  lastSentAt_ = now;
  return message;
}

std::optional<double> DisplayPacer::Deadline() const {
  if (!waiting_) return std::nullopt;
  if (!lastSentAt_) return 0.0;  // nothing sent yet: due at once
  return *lastSentAt_ + interval_;
}

}  // namespace glowpad::midi
