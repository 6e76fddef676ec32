// SPDX-License-Identifier: MIT
#include "monitor/unit_displays.h"

namespace glowpad::monitor {
namespace {

// Routes received messages to the display models. A SysEx message is recognised, checked for
// completeness and handed either to the MT-32 path or to the one the SC-55 and XG share; the path
// settles whether it is shown and, for most refusals, why. Channel messages reach the MT-32 model
// alone. A unit counts as spoken from its first recognised message, even one cut short, and stays
// so.
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kProgramChange = 0xC0;

std::optional<Unit> UnitOf(Kind kind) {
  switch (kind) {
    case Kind::kMt32Text:
    case Kind::kMt32DisplayReset:
    case Kind::kMt32MasterVolume: return Unit::kMt32;
    case Kind::kSc55Text:
    case Kind::kSc55Picture: return Unit::kSc55;
    case Kind::kXgLetters:
    case Kind::kXgPicture: return Unit::kXg;
    default: return std::nullopt;
  }
}

// A bad checksum still counts as complete, because the two paths answer it differently: the MT-32
// shows an error, the others ignore the message.
bool Complete(const sysex::ParsedMessage& message) {
  return message.ending == sysex::MessageEnd::kEndOfExclusive && message.checksum != sysex::ChecksumVerdict::kMissing;
}

}  // namespace

Outcome UnitDisplays::OnSysex(const sysex::ParsedMessage& message, Millis now) {
  // Time moves up to the arrival first, so the message meets the display as it stands at that
  // moment.
  AdvanceTo(now);
  Outcome outcome;
  outcome.recognised = Recognise(message);
  const bool forMt32 = message.MakerIs(sysex::kRoland) && message.model == sysex::kMt32;
  outcome.unit = UnitOf(outcome.recognised.kind);
  // An MT-32 message that is no display message goes on as well, since a bad checksum in it still
  // changes the MT-32's screen.
  if (!outcome.unit && !forMt32) return outcome;
  if (outcome.unit) spoken_[static_cast<std::size_t>(*outcome.unit)] = true;
  if (!Complete(message)) {
    outcome.why = "the message is cut short";
    return outcome;
  }
  if (forMt32) return OnMt32(message, outcome, now);
  return OnWide(message, outcome);
}

Outcome UnitDisplays::OnMt32(const sysex::ParsedMessage& message, Outcome outcome, Millis now) {
  if (message.checksum == sysex::ChecksumVerdict::kBad) {
    // The message may be of a kind that UnitOf gives no unit for, so the unit is set here too;
    // otherwise the error screen would not be drawn.
    spoken_[static_cast<std::size_t>(Unit::kMt32)] = true;
    outcome.unit = Unit::kMt32;
    mt32_.OnChecksumError(now);
    outcome.shown = true;
    outcome.why = "the unit reports a checksum error";
    return outcome;
  }
  const Recognised& r = outcome.recognised;
  switch (r.kind) {
    case Kind::kMt32Text:
      outcome.shown = mt32_.OnText(r.data, r.offset, now);
      if (!outcome.shown) {
        outcome.why =
            mt32_.screen() == Mt32Screen::kError ? "an error message is up" : "the program-change screen is up";
      }
      break;
    case Kind::kMt32DisplayReset:
      outcome.shown = mt32_.OnDisplayReset(now);
      if (!outcome.shown) outcome.why = "a first-generation unit has no display reset";
      break;
    case Kind::kMt32MasterVolume:
      // Data that ends before the offset leaves the volume as it was.
      if (r.offset < r.data.size()) mt32_.OnMasterVolume(r.data[r.offset]);
      outcome.shown = mt32_.screen() == Mt32Screen::kMain;
      break;
    default: break;
  }
  return outcome;
}

Outcome UnitDisplays::OnWide(const sysex::ParsedMessage& message, Outcome outcome) {
  const Recognised& r = outcome.recognised;
  if (message.checksum == sysex::ChecksumVerdict::kBad) {
    outcome.why = "the unit ignores a bad checksum";
    return outcome;
  }
  switch (r.kind) {
    case Kind::kSc55Text: sc55_.OnText(r.data, r.offset); break;
    case Kind::kXgLetters: xg_.OnText(r.data, r.offset); break;
    case Kind::kSc55Picture:
      // A longer picture passes and only its first kPictureBytes are used. The check has to come
      // first: taking a fixed-size front of a shorter span is undefined.
      if (r.data.size() < sysex::kPictureBytes) {
        outcome.why = "the picture is short";
        return outcome;
      }
      sc55_.OnPicture(sysex::DotsOf(r.data.first<sysex::kPictureBytes>()));
      break;
    case Kind::kXgPicture:
      if (r.data.size() < sysex::kXgPictureBytes) {
        outcome.why = "the picture is short";
        return outcome;
      }
      xg_.OnPicture(sysex::XgDotsOf(r.data.first<sysex::kXgPictureBytes>()));
      break;
    default: return outcome;
  }
  outcome.shown = true;
  return outcome;
}

void UnitDisplays::OnChannelMessage(std::span<const std::uint8_t> bytes, Millis now) {
  if (bytes.empty()) return;
  // The status byte holds both halves: 0x93 is a note-on for channel 3, counted from 0.
  const std::uint8_t kind = bytes[0] & 0xF0;
  const unsigned channel = bytes[0] & 0x0F;
  if (kind == kNoteOn && bytes.size() >= 3) {
    // By the MIDI convention a note-on with velocity 0 ends the note, so 90 3C 00 is a note-off.
    if (bytes[2] > 0) {
      mt32_.OnNoteOn(channel, now);
    } else {
      mt32_.OnNoteOff(channel);
    }
  } else if (kind == kNoteOff && bytes.size() >= 3) {
    mt32_.OnNoteOff(channel);
  } else if (kind == kProgramChange && bytes.size() >= 2) {
    mt32_.OnProgramChange(channel, bytes[1], now);
  }
}

}  // namespace glowpad::monitor
