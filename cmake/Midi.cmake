# SPDX-License-Identifier: MIT
# MIDI output: the display message sent to an ALSA sequencer port or a JACK
# MIDI port. Both are optional like the sound outputs: a library that is found
# is built in, -DGLOWPAD_ALSA_SEQ=OFF and -DGLOWPAD_JACK=OFF leave one out.
# libjack is not linked: the program loads it (dlopen) only when a JACK port is
# asked for, so building needs only its headers, and a package only recommends
# the library (libjack-jackd2-0 on Debian).
# The sequencer output links libasound, which the sound output loads anyway;
# a build without ALSA sound leaves it out too unless asked for.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsMidi.cmake)
  return()
endif()

if(DEFINED GLOWPAD_ALSA AND NOT GLOWPAD_ALSA)
  set(alsa_seq_default OFF)
else()
  set(alsa_seq_default ON)
endif()
option(GLOWPAD_ALSA_SEQ "Send to ALSA sequencer ports when ALSA is found" ${alsa_seq_default})
option(GLOWPAD_JACK "Send to JACK MIDI ports when the JACK headers are found" ON)

# The module's own sources are listed in src/midi/; here are the outputs that
# need a library.

set(midi_found "")  # what the status line reports

set(GLOWPAD_HAVE_ALSA_SEQ OFF)
if(NOT GLOWPAD_ALSA_SEQ)
  list(APPEND midi_found "no ALSA sequencer (GLOWPAD_ALSA_SEQ=OFF)")
else()
  find_package(ALSA)
  if(NOT ALSA_FOUND)
    list(APPEND midi_found "no ALSA sequencer (ALSA not found)")
  else()
    set(GLOWPAD_HAVE_ALSA_SEQ ON)
    target_sources(glowpad_midi PRIVATE ${CMAKE_SOURCE_DIR}/src/midi/alsa/alsa_seq_output.cpp
                                        ${CMAKE_SOURCE_DIR}/src/midi/alsa/alsa_seq_input.cpp)
    target_link_libraries(glowpad_midi PRIVATE ALSA::ALSA)
    target_compile_definitions(glowpad_midi PUBLIC GLOWPAD_HAVE_ALSA_SEQ=1)
    list(APPEND midi_found "ALSA sequencer ${ALSA_VERSION_STRING}")
  endif()
endif()

set(GLOWPAD_HAVE_JACK OFF)
if(NOT GLOWPAD_JACK)
  list(APPEND midi_found "no JACK (GLOWPAD_JACK=OFF)")
else()
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(JACK QUIET jack)
  endif()
  find_path(GLOWPAD_JACK_INCLUDE_DIR jack/midiport.h HINTS ${JACK_INCLUDE_DIRS})
  if(NOT GLOWPAD_JACK_INCLUDE_DIR)
    list(APPEND midi_found "no JACK (jack/midiport.h not found)")
  else()
    set(GLOWPAD_HAVE_JACK ON)
    target_sources(glowpad_midi PRIVATE ${CMAKE_SOURCE_DIR}/src/midi/jack/jack_api.cpp
                                        ${CMAKE_SOURCE_DIR}/src/midi/jack/jack_link.cpp
                                        ${CMAKE_SOURCE_DIR}/src/midi/jack/jack_output.cpp
                                        ${CMAKE_SOURCE_DIR}/src/midi/jack/jack_input.cpp)
    target_include_directories(glowpad_midi PRIVATE ${GLOWPAD_JACK_INCLUDE_DIR})
    target_link_libraries(glowpad_midi PRIVATE ${CMAKE_DL_LIBS})
    target_compile_definitions(glowpad_midi PUBLIC GLOWPAD_HAVE_JACK=1)
    # The package recommends the library the program loads when asked.
    list(APPEND GLOWPAD_DEB_RECOMMENDS libjack-jackd2-0)
    string(STRIP "JACK ${JACK_VERSION}" jack)
    list(APPEND midi_found "${jack} (libjack.so.0 loaded when a JACK port is asked for)")
  endif()
endif()

list(JOIN midi_found ", " midi_found)
message(STATUS "MIDI: ${midi_found}")
