// SPDX-License-Identifier: MIT
#include "cli/batch_mode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "scratch_directory.h"
#include "song_bytes.h"

namespace glowpad {
namespace {

using Arguments = std::vector<std::string>;

struct Ran {
  int status = -1;
  std::string out;
  std::string errors;
};

std::string Contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

// The run without the screen that `arguments` ask for, through `fs`.
Ran RunBatch(const Arguments& arguments, store::FileSystem& fs = store::HostFileSystem()) {
  const cli::CommandLine line = cli::ParseCommandLine(arguments);
  EXPECT_EQ(line.error, std::nullopt);
  std::FILE* out = std::tmpfile();
  std::FILE* errors = std::tmpfile();
  Ran ran;
  ran.status = cli::RunMessages(line.options, fs, out, errors);
  ran.out = Contents(out);
  ran.errors = Contents(errors);
  return ran;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

const std::string kHelloFile(sysex::kHello.begin(), sysex::kHello.end());

// -o onto a FIFO or a device would send to it, not replace it: refused
// before anything is tried, -f or not.
TEST(BatchMessages, OutputThatIsNoRegularFileIsRefused) {
  ScratchDirectory scratch;
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  ASSERT_EQ(symlink("fifo", "link-to-fifo"), 0);
  for (const std::string target : {"fifo", "link-to-fifo", "/dev/null"}) {
    for (const bool force : {false, true}) {
      SCOPED_TRACE(target + (force ? " with -f" : ""));
      Arguments arguments{"-m", "HELLO", "-o", target};
      if (force) arguments.push_back("-f");
      const Ran ran = RunBatch(arguments);
      EXPECT_EQ(ran.status, 1);
      EXPECT_EQ(ran.errors, "glowpad: " + target + " is not a regular file; give -o the name of a file\n");
    }
  }
  EXPECT_EQ(Entries(scratch.path()), (std::vector<std::string>{"fifo", "link-to-fifo"}));
}

// The host, with another run that makes the same file at a bad moment.
class RivalRun : public store::FileSystem {
 public:
  enum class When { kAfterTheCheck, kDuringTheWrite };
  RivalRun(std::string path, When when) : path_(std::move(path)), when_(when) {}

  int Lstat(const char* path, struct stat* st) override {
    const int result = FileSystem::Lstat(path, st);
    if (when_ == When::kAfterTheCheck) Rival();
    return result;
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    if (when_ == When::kDuringTheWrite) Rival();
    return FileSystem::Write(fd, data, size);
  }

 private:
  void Rival() {
    if (done_) return;
    done_ = true;
    WriteBytes(path_, "theirs");
  }
  std::string path_;
  When when_;
  bool done_ = false;
};

// Without -f an existing file is never replaced, also one that another run
// makes between the check and the save: the later run loses.
TEST(BatchMessages, WithoutForceAFileThatCameMeanwhileStays) {
  for (const RivalRun::When when : {RivalRun::When::kAfterTheCheck, RivalRun::When::kDuringTheWrite}) {
    SCOPED_TRACE(when == RivalRun::When::kAfterTheCheck ? "after the check" : "during the write");
    ScratchDirectory scratch;
    RivalRun fs("out.syx", when);
    const Ran ran = RunBatch({"-m", "HELLO", "-o", "out.syx"}, fs);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.errors, "glowpad: out.syx exists; add -f to replace it\n");
    EXPECT_EQ(ReadFileBytes("out.syx"), "theirs");
    EXPECT_EQ(Entries(scratch.path()), std::vector<std::string>{"out.syx"});
  }
  // With -f the save goes on over it.
  ScratchDirectory scratch;
  RivalRun fs("out.syx", RivalRun::When::kDuringTheWrite);
  EXPECT_EQ(RunBatch({"-m", "HELLO", "-f", "-o", "out.syx"}, fs).status, 0);
  EXPECT_EQ(ReadFileBytes("out.syx"), kHelloFile);
}

// The host, with a signal that comes while the bytes are written.
class SignalDuringWrite : public store::FileSystem {
 public:
  explicit SignalDuringWrite(int signal) : signal_(signal) {}
  ssize_t Write(int fd, const void* data, size_t size) override {
    kill(getpid(), signal_);
    return FileSystem::Write(fd, data, size);
  }

 private:
  int signal_;
};

// A terminating signal during a save ends the run by that signal, with the
// temporary file removed and the old file as it was.
TEST(BatchMessagesDeathTest, ASignalDuringASaveLeavesNoTemporaryFile) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    ScratchDirectory scratch;
    WriteBytes("old.syx", "old");
    SignalDuringWrite fs(signal);
    EXPECT_EXIT(RunBatch({"-m", "HELLO", "-f", "-o", "old.syx"}, fs), testing::KilledBySignal(signal), "");
    EXPECT_EXIT(RunBatch({"-m", "HELLO", "-o", "new.syx"}, fs), testing::KilledBySignal(signal), "");
    EXPECT_EQ(Entries(scratch.path()), std::vector<std::string>{"old.syx"});
    EXPECT_EQ(ReadFileBytes("old.syx"), "old");
  }
}

// The host, where the first flush fails (a disk that reports an error) and
// every later one passes.
class FirstFlushFails : public store::FileSystem {
 public:
  int Fsync(int fd) override {
    if (failed_) return FileSystem::Fsync(fd);
    failed_ = true;
    errno = EIO;
    return -1;
  }

 private:
  bool failed_ = false;
};

// A file with a second name is rewritten in place: when that fails after its
// bytes changed, the old ones are put back under both names, and the line
// says so.
TEST(BatchMessages, FailedRewriteInPlaceSaysTheOldContentIsBack) {
  ScratchDirectory scratch;
  WriteBytes("linked.syx", "old content");
  ASSERT_EQ(link("linked.syx", "other.syx"), 0);
  FirstFlushFails fs;
  const Ran ran = RunBatch({"-m", "HELLO", "-f", "-o", "linked.syx"}, fs);
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.errors, "glowpad: cannot write linked.syx: Input/output error; its old content is back\n");
  EXPECT_EQ(ReadFileBytes("linked.syx"), "old content");
  EXPECT_EQ(ReadFileBytes("other.syx"), "old content");
}

// A song titled before: the old title is replaced, and stderr says so.
TEST(BatchMessages, IntoSaysHowManyDisplayMessagesItReplaced) {
  ScratchDirectory scratch;
  const sysex::Bytes oldTitle =
      sysex::Join({{0x00, 0xF0, 0x0E}, sysex::Bytes(sysex::kHello.begin() + 1, sysex::kHello.end())});
  const sysex::Bytes song =
      sysex::Join({sysex::Header(0, 1, 96),
                   sysex::Track(sysex::Join({oldTitle, oldTitle, {0x00, 0x90, 0x3C, 0x40}, sysex::kEndOfTrack}))});
  WriteBytes("song.mid", std::string(song.begin(), song.end()));
  const Ran twice = RunBatch({"-m", "HI", "--into", "song.mid", "-o", "titled.mid"});
  EXPECT_EQ(twice.status, 0);
  EXPECT_EQ(twice.errors, "glowpad: replaced 2 display messages at the start of song.mid\n");
  const Ran fresh = RunBatch({"-m", "HI", "--into", "titled.mid", "-o", "-"});
  EXPECT_EQ(fresh.status, 0);
  EXPECT_EQ(fresh.errors, "glowpad: replaced 1 display message at the start of titled.mid\n");
  EXPECT_EQ(fresh.out, ReadFileBytes("titled.mid"));
}

}  // namespace
}  // namespace glowpad
