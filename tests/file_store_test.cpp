#include "driver/file_store.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace glowpad {
namespace {

namespace fs = std::filesystem;

const std::string kHelloBytes = "\xF0\x41\x10\x16\x12\x20\x00\x00HELLO\x6C\xF7"s_placeholder;

}  // namespace
}  // namespace glowpad
