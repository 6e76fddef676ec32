# SPDX-License-Identifier: MIT
# Optional sound outputs. With ALSA found, tones play on the sound card; without
# it the program still builds and uses the console speaker or the terminal bell.
option(GLOWPAD_ALSA "Play tones through ALSA when it is found" ON)

set(GLOWPAD_HAVE_ALSA OFF)
if(GLOWPAD_ALSA)
  find_package(ALSA)
  if(ALSA_FOUND)
    set(GLOWPAD_HAVE_ALSA ON)
  endif()
endif()

if(GLOWPAD_HAVE_ALSA)
  # Only an ALSA build compiles it.
  target_sources(glowpad_console PRIVATE ${CMAKE_SOURCE_DIR}/src/console/sound/alsa/alsa_output.cpp)
  target_link_libraries(glowpad_console PRIVATE ALSA::ALSA)
  target_compile_definitions(glowpad_console PUBLIC GLOWPAD_HAVE_ALSA=1)
  message(STATUS "Sound: ALSA ${ALSA_VERSION_STRING}, console speaker, terminal bell")
else()
  message(STATUS "Sound: console speaker, terminal bell (no ALSA)")
endif()
