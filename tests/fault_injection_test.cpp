// Whole runs whose save meets a host fault: each file-system call of the save
// fails in turn, for a new and for an existing target, in a real directory.
// The run must end with the failure report of that step and leave the
// directory exactly as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "console/memory_console.h"
#include "driver/file_store.h"
#include "driver/program_driver.h"
#include "scratch_directory.h"

namespace glowpad {
namespace {

namespace fs = std::filesystem;

enum class Call { kOpen, kWrite, kFsync, kClose, kRename };

// Forwards to the host, but the chosen call on the save's temporary file (its
// creation, or a later call on it) fails once with `error`. The probe's own
// open and close pass.
class FailingSave : public FileSystem {
 public:
  FailingSave(Call call, int error) : call_(call), error_(error) {}

  int Open(const char* path, int flags, mode_t mode) override {
    if ((flags & O_CREAT) == 0) return FileSystem::Open(path, flags, mode);
    if (Fails(Call::kOpen)) return -1;
    const int fd = FileSystem::Open(path, flags, mode);
    if (fd >= 0) {
      tempFd_ = fd;
      tempPath_ = path;
    }
    return fd;
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    if (fd == tempFd_ && Fails(Call::kWrite)) return -1;
    return FileSystem::Write(fd, data, size);
  }
  int Fsync(int fd) override {
    if (fd == tempFd_ && Fails(Call::kFsync)) return -1;
    return FileSystem::Fsync(fd);
  }
  int Close(int fd) override {
    const int result = FileSystem::Close(fd);  // a failing close still releases the descriptor
    if (fd != tempFd_) return result;
    tempFd_ = -1;
    return Fails(Call::kClose) ? -1 : result;
  }
  int Rename(const char* from, const char* to) override {
    if (from == tempPath_ && Fails(Call::kRename)) return -1;
    return FileSystem::Rename(from, to);
  }

  int failures() const { return failures_; }

 private:
  bool Fails(Call call) {
    if (call != call_ || failures_ > 0) return false;
    ++failures_;
    errno = error_;
    return true;
  }

  Call call_;
  int error_;
  int failures_ = 0;
  int tempFd_ = -1;
  std::string tempPath_;
};

struct FaultCase {
  const char* name;
  Call call;
  int error;
  const char* report;  // the failure's text
  FailureAddress address;
};

void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }

const FaultCase kFaults[] = {
    {"OpenEACCES", Call::kOpen, EACCES, "Path/File access error", kSaveOpenAddress},
    {"OpenEMFILE", Call::kOpen, EMFILE, "Too many files", kSaveOpenAddress},
    {"WriteENOSPC", Call::kWrite, ENOSPC, "Disk full", kSaveWriteAddress},
    {"WriteEIO", Call::kWrite, EIO, "Device I/O error", kSaveWriteAddress},
    {"FsyncEIO", Call::kFsync, EIO, "Device I/O error", kSaveFlushAddress},
    {"CloseEIO", Call::kClose, EIO, "Device I/O error", kSaveCloseAddress},
    {"RenameEXDEV", Call::kRename, EXDEV, "Path/File access error", kSaveRenameAddress},
    {"RenameEACCES", Call::kRename, EACCES, "Path/File access error", kSaveRenameAddress},
};

std::string Hex(FailureAddress address) {
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", address.segment, address.offset);
  return text;
}

std::vector<std::string> Entries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}


// Parameters: the fault, and whether SONG.SYX exists before the run.
class SaveFault : public ::testing::TestWithParam<std::tuple<FaultCase, bool>> {
 protected:

  std::string TextAt(int row) const {
    std::string text = console_.screen().RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  ScratchDirectory scratch_{"/tmp/glowpad-fault-XXXXXX"};
  const fs::path dir_ = scratch_.path();
  MemoryConsole console_;
  ProgramState state_;
};

TEST_P(SaveFault, RunEndsWithTheStepsReportAndTheDirectoryUnchanged) {
  const auto& [fault, existing] = GetParam();
  const std::string oldBytes = "old bytes, longer than the new message";
  if (existing) std::ofstream(dir_ / "SONG.SYX", std::ios::binary) << oldBytes;
  const std::vector<std::string> before = Entries(dir_);

  FailingSave failing(fault.call, fault.error);
  state_.fileSystem = &failing;
  console_.PressText("HELLO\rsong\r");
  if (existing) console_.PressText("Y");  // "Overwrite existing file?"
  console_.PressKeyAt(console_.Clock() + 60, 'k');  // "Hit any key to return to system"

  EXPECT_EQ(RunProgram(console_, state_), 1);
  EXPECT_EQ(failing.failures(), 1) << "the save never made the failing call";
  EXPECT_EQ(console_.PendingKeys(), 0u);

  // The report starts on the line below the cursor; after the overwrite
  // question on row 25 it scrolls the screen, one row per line end. It
  // overwrites only the start of its row: the end of the name prompt stays.
  const int reportRow = existing ? 22 : 21;
  const std::string report =
      std::string(fault.report) + " in line 0 of module GLOWPAD  at address " + Hex(fault.address);
  EXPECT_EQ(TextAt(reportRow).substr(0, report.size()), report);
  EXPECT_EQ(TextAt(reportRow + 1), "");
  EXPECT_EQ(TextAt(reportRow + 2), "Hit any key to return to system");

  EXPECT_EQ(Entries(dir_), before);
  if (existing) {
    EXPECT_EQ(ReadFileBytes(dir_ / "SONG.SYX"), oldBytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryCallOfTheSave, SaveFault, ::testing::Combine(::testing::ValuesIn(kFaults), ::testing::Bool()),
    [](const ::testing::TestParamInfo<SaveFault::ParamType>& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "ExistingTarget" : "NewTarget");
    });

}  // namespace
}  // namespace glowpad
