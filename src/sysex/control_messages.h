// SPDX-License-Identifier: MIT
// The messages besides display texts that a run can send first: the resets
// of the MT-32, GS, GM, GM2 and XG, and the commands of a synth that takes
// the non-commercial maker ID 7Dh. What each is called, for --show. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sysex/display_message.h"

namespace glowpad::sysex {

enum class ResetKind : std::uint8_t { kMt32, kGs, kGm, kGm2, kXg };

// The kind a --reset word names ("mt32", "gs", "gm", "gm2", "xg", any case;
// "mt-32" too), and the words for an error: "mt32, gs, gm, gm2 or xg".
std::optional<ResetKind> ResetKindNamed(std::string_view name);
std::string ResetKindNames();

// The reset's bytes. `deviceId` as for a display message: the Roland device
// ID of the MT-32 and GS resets, the XG device number in its low four bits.
// The GM and GM2 messages go to every device (7Fh) and take none.
Bytes ResetMessage(ResetKind kind, std::uint8_t deviceId = kFactoryDeviceId);

// The reset a whole message is, any device ID; nullopt when it is none.
std::optional<ResetKind> ResetKindOf(std::span<const std::uint8_t> message);

// The commands of a synth with maker ID 7Dh: F0 7D cc [value] F7.
enum class SynthCommandKind : std::uint8_t {
  kReboot = 0x00,          // no value
  kRomSet = 0x01,          // 0 old, 1 new, 2 CM-32L
  kSoundFont = 0x02,       // 0..127
  kSynth = 0x03,           // 0 MT-32, 1 SoundFont
  kReversedStereo = 0x04,  // 0 off, 1 on
};

struct SynthCommand {
  SynthCommandKind kind = SynthCommandKind::kReboot;
  std::uint8_t value = 0;

  bool operator==(const SynthCommand&) const = default;
};

struct SynthCommandParse {
  std::optional<SynthCommand> command;
  std::string error;  // when there is no command: why, for one line
};

// A --synth-command word: reboot, romset=old|new|cm32l, soundfont=N (0..127),
// synth=mt32|soundfont, reversed-stereo=on|off.
SynthCommandParse ParseSynthCommand(std::string_view word);
// The words --synth-command takes, for help and errors.
std::string SynthCommandWords();

Bytes SynthCommandMessage(const SynthCommand& command);

// What a reset, a 7Dh command or the MT-32's display reset (a DT1 to
// 20 01 00) is called ("GS reset", "7Dh synth command: switch to SoundFont"),
// and what is wrong with one of bad length or value.
struct ControlName {
  std::string name;
  std::string problem;  // empty when it is right
};
// `message` from F0 to F7, whole. nullopt when it is none of them.
std::optional<ControlName> NameOfControl(std::span<const std::uint8_t> message);

}  // namespace glowpad::sysex
