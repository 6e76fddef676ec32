# SPDX-License-Identifier: MIT
# The unit and flow tests that hold on every host, relative to tests/: built
# into glowpad_tests on Linux and glowpad_windows_tests for Windows.
set(GLOWPAD_SHARED_TESTS
  unit/cp437_test.cpp
  unit/dot_picture_test.cpp
  unit/field_editor_test.cpp
  unit/key_decoder_test.cpp
  unit/keys_test.cpp
  unit/midi_file_test.cpp
  unit/midi_frame_placer_test.cpp
  unit/midi_output_test.cpp
  unit/midi_pacer_test.cpp
  unit/midi_port_table_test.cpp
  unit/screen_test.cpp
  unit/send_files_test.cpp
  unit/show_report_test.cpp
  unit/song_insertion_test.cpp
  unit/sysex_message_test.cpp
  unit/sysex_stream_test.cpp
  unit/sysex_view_test.cpp
  unit/terminal_renderer_test.cpp
  unit/tone_queue_test.cpp
  flow/console_background_test.cpp
  flow/failure_report_test.cpp
  flow/live_display_test.cpp
  flow/program_flow_test.cpp)
