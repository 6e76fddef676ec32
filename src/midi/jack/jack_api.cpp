// SPDX-License-Identifier: MIT
#include "midi/jack/jack_api.h"

#include <dlfcn.h>

namespace glowpad::midi {

namespace {

// libjack reports its own failures ("Cannot connect to server socket") on
// stderr; ours are reported by the caller.
void DiscardJackMessage(const char*) {}

struct LoadedApi {
  JackApi api;
  std::string error;  // empty when loaded
};

LoadedApi Load() {
  LoadedApi loaded;
  void* library = dlopen(kJackLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    loaded.error = std::string("no JACK library on this machine (") + kJackLibrary + ")";
    return loaded;
  }
#define GLOWPAD_JACK_LOOKUP(name)                                          \
  if (void* symbol = dlsym(library, "jack_" #name)) {                      \
    loaded.api.name = reinterpret_cast<decltype(loaded.api.name)>(symbol); \
  } else if (loaded.error.empty()) {                                       \
    loaded.error = std::string(kJackLibrary) + " has no jack_" #name;      \
  }
  GLOWPAD_JACK_FUNCTIONS(GLOWPAD_JACK_LOOKUP)
#undef GLOWPAD_JACK_LOOKUP
  if (loaded.error.empty()) {
    loaded.api.set_error_function(&DiscardJackMessage);
    loaded.api.set_info_function(&DiscardJackMessage);
  }
  return loaded;
}

}  // namespace

const JackApi* LoadJackApi(std::string* error) {
  // Initialized once, even with several threads calling. A failure is kept as well: later calls
  // report the same reason without trying again.
  static const LoadedApi loaded = Load();
  if (!loaded.error.empty()) {
    *error = loaded.error;
    return nullptr;
  }
  return &loaded.api;
}

}  // namespace glowpad::midi
