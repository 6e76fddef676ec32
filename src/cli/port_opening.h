// SPDX-License-Identifier: MIT
// Opening the port that --port names, for the full-screen program and the
// runs without the screen alike.
#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

#include "midi/midi_output.h"

namespace glowpad::cli {

// The output to PORT, or nullptr after one line on `errors`, "glowpad: " and
// the reason.
std::unique_ptr<midi::MidiOutput> OpenPortOrSayWhy(std::string_view port, const midi::OutputSettings& settings,
                                                   std::FILE* errors);

}  // namespace glowpad::cli
