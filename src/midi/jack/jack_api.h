// SPDX-License-Identifier: MIT
// libjack's own API, loaded at run time: the program links nothing of JACK,
// so a run that sends nowhere does not even load the library (and a machine
// without JACK runs the program all the same). The table holds the library's
// functions under their names without the "jack_" prefix.
#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <string>

namespace glowpad::midi {

#define GLOWPAD_JACK_FUNCTIONS(X)   \
  X(client_open)                    \
  X(client_close)                   \
  X(activate)                       \
  X(deactivate)                     \
  X(set_error_function)             \
  X(set_info_function)              \
  X(set_process_callback)           \
  X(set_port_connect_callback)      \
  X(set_port_registration_callback) \
  X(on_info_shutdown)               \
  X(port_register)                  \
  X(port_name)                      \
  X(port_by_id)                     \
  X(port_by_name)                   \
  X(port_get_buffer)                \
  X(connect)                        \
  X(get_ports)                      \
  X(free)                           \
  X(get_sample_rate)                \
  X(frame_time)                     \
  X(last_frame_time)                \
  X(midi_clear_buffer)              \
  X(midi_event_reserve)             \
  X(ringbuffer_create)              \
  X(ringbuffer_free)                \
  X(ringbuffer_write_space)         \
  X(ringbuffer_write)               \
  X(ringbuffer_read_space)          \
  X(ringbuffer_peek)                \
  X(ringbuffer_read)                \
  X(ringbuffer_read_advance)        \
  X(midi_get_event_count)           \
  X(midi_event_get)

struct JackApi {
#define GLOWPAD_JACK_POINTER(name) decltype(&::jack_##name) name = nullptr;
  GLOWPAD_JACK_FUNCTIONS(GLOWPAD_JACK_POINTER)
#undef GLOWPAD_JACK_POINTER
};

inline constexpr const char* kJackLibrary = "libjack.so.0";

// libjack's functions, the library loaded on the first call (and kept), with
// its messages on stderr silenced. nullptr and a one-line reason when it
// cannot be loaded. Thread-safe.
const JackApi* LoadJackApi(std::string* error);

}  // namespace glowpad::midi
