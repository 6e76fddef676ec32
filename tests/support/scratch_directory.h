// SPDX-License-Identifier: MIT
// A fresh directory under /tmp that is the current directory while it lives,
// for tests that save real files.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace glowpad {

// A new directory named `pattern` with its trailing X's made random, as
// mkdtemp makes it, on any host.
inline std::filesystem::path MakeUniqueDirectory(const std::string& pattern) {
  const std::size_t letters = pattern.size() - pattern.find_last_not_of('X') - 1;
  std::random_device seed;
  std::minstd_rand random(seed());
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = pattern.substr(0, pattern.size() - letters);
    for (std::size_t i = 0; i < letters; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    std::error_code error;
    if (std::filesystem::create_directory(name, error)) return name;
    if (error) throw std::runtime_error("cannot create " + name + ": " + error.message());
  }
  throw std::runtime_error("no free name for " + pattern);
}

class ScratchDirectory {
 public:
  // `prefix` must end in the X's to be made random.
  explicit ScratchDirectory(const std::string& prefix = "/tmp/gpXXXXXX") {
    path_ = MakeUniqueDirectory(prefix);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a directory, sorted: shows what a save created or left behind.
inline std::vector<std::string> Entries(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace glowpad
