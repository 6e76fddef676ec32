# SPDX-License-Identifier: MIT
# MIDI output on Windows: the WinMM MIDI devices, part of every Windows.
target_sources(glowpad_midi PRIVATE
  ${CMAKE_SOURCE_DIR}/src/midi/winmm/winmm_output.cpp
  ${CMAKE_SOURCE_DIR}/src/midi/winmm/winmm_port_table.cpp)
target_link_libraries(glowpad_midi PRIVATE winmm)
target_compile_definitions(glowpad_midi PUBLIC GLOWPAD_HAVE_WINMM=1)
message(STATUS "MIDI: WinMM")
