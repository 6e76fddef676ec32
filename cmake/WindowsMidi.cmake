# SPDX-License-Identifier: MIT
# MIDI output on Windows: the WinMM MIDI devices, part of every Windows.
message(STATUS "MIDI: WinMM")
