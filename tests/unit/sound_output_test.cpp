// SPDX-License-Identifier: MIT
// The sound outputs for real: the console speaker through a fake ioctl, the
// square wave, the choice of output, and (in an ALSA build) the ALSA output
// writing into ALSA's file plugin in a child process.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/sound/square_wave.h"
#include "console/sound/bell_output.h"
#include "console/sound/sound_setup.h"
#include "console/sound/speaker_output.h"
#include "console/tone_queue.h"

#if GLOWPAD_HAVE_ALSA
#include "console/sound/alsa/alsa_output.h"
#endif

namespace glowpad {
namespace {

using namespace std::chrono_literals;

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Context switches of every thread in this process but the calling one.
long OtherThreadSwitches() {
  const std::string self = std::to_string(gettid());
  long total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:")) {
        total += std::stol(line.substr(line.find(':') + 1));
      }
    }
  }
  return total;
}

// How often the other threads were switched in while this one slept `span`.
long OtherThreadWakeupsOver(std::chrono::milliseconds span) {
  const long before = OtherThreadSwitches();
  std::this_thread::sleep_for(span);
  return OtherThreadSwitches() - before;
}

// Records what the speaker was told, and when.
class FakeSpeaker {
 public:
  struct Call {
    int divisor = 0;
    double at = 0.0;  // steady seconds
  };

  std::function<void(int)> Seam() {
    return [this](int divisor) {
      std::lock_guard lock(mutex_);
      calls_.push_back({divisor, SteadySeconds()});
      changed_.notify_all();
    };
  }

  std::vector<Call> Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  std::vector<int> Divisors() {
    std::vector<int> divisors;
    for (const Call& call : Calls()) divisors.push_back(call.divisor);
    return divisors;
  }

  bool WaitForCalls(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return calls_.size() >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
};

// ---------------------------------------------------------------- speaker

class SoundSpeakerTest : public ::testing::Test {
 protected:
  // Queues like Console::Tone does: each tone after the ones before it.
  ScheduledTone Queue(SpeakerOutput& output, int frequency, double seconds) {
    const ScheduledTone tone = queue_.Append(SteadySeconds(), frequency, seconds);
    output.Queue(tone);
    return tone;
  }

  FakeSpeaker speaker_;
  ToneQueue queue_;
};

TEST_F(SoundSpeakerTest, SwitchesPitchAtEachToneEndAndStopsAfterTheLast) {
  SpeakerOutput output(speaker_.Seam());
  const double queuedAt = SteadySeconds();
  const std::vector<ScheduledTone> tones = {Queue(output, 1000, 0.030), Queue(output, 800, 0.040),
                                            Queue(output, 0, 0.020), Queue(output, 1000, 0.020)};
  ASSERT_TRUE(speaker_.WaitForCalls(5, 3000ms));
  std::this_thread::sleep_for(50ms);  // nothing may follow the final stop

  const std::vector<FakeSpeaker::Call> calls = speaker_.Calls();
  ASSERT_EQ(speaker_.Divisors(), (std::vector<int>{1193, 1491, 0, 1193, 0}));
  // Each call comes when the tone before it ends: never early, and late only
  // by scheduling delay (generous for a loaded or sanitized build).
  const double late = 0.050;
  const std::vector<double> due = {queuedAt, tones[0].end, tones[1].end, tones[2].end, tones[3].end};
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_GE(calls[i].at, due[i] - 1e-4) << "call " << i << " came early";
    EXPECT_LE(calls[i].at, due[i] + late) << "call " << i << " came late";
  }
  EXPECT_EQ(OtherThreadWakeupsOver(300ms), 0) << "the idle speaker thread woke";
}

TEST_F(SoundSpeakerTest, SilenceStopsAtOnceAndDropsTheQueue) {
  SpeakerOutput output(speaker_.Seam());
  Queue(output, 1000, 10.0);
  Queue(output, 800, 10.0);
  ASSERT_TRUE(speaker_.WaitForCalls(1, 3000ms));

  output.Silence();
  queue_.Clear();
  EXPECT_EQ(speaker_.Divisors(), (std::vector<int>{1193, 0}));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(speaker_.Divisors(), (std::vector<int>{1193, 0})) << "a dropped tone sounded";

  // The output still plays what is queued after the silence.
  Queue(output, 800, 0.010);
  ASSERT_TRUE(speaker_.WaitForCalls(4, 3000ms));
  EXPECT_EQ(speaker_.Divisors(), (std::vector<int>{1193, 0, 1491, 0}));
}

TEST_F(SoundSpeakerTest, DestructionStopsASoundingSpeaker) {
  {
    SpeakerOutput output(speaker_.Seam());
    Queue(output, 440, 10.0);
    ASSERT_TRUE(speaker_.WaitForCalls(1, 3000ms));
  }
  EXPECT_EQ(speaker_.Divisors(), (std::vector<int>{1193180 / 440, 0}));
}

TEST(SoundSpeakerProbeTest, TerminalsThatAreNoVirtualConsoleHaveNoSpeaker) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const int ptyMaster = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(ptyMaster, 0);
  ASSERT_EQ(grantpt(ptyMaster), 0);
  ASSERT_EQ(unlockpt(ptyMaster), 0);
  const int ptySlave = open(ptsname(ptyMaster), O_RDWR | O_NOCTTY);
  ASSERT_GE(ptySlave, 0);
  const int devNull = open("/dev/null", O_RDWR);
  ASSERT_GE(devNull, 0);

  const struct {
    const char* name;
    int fd;
  } cases[] = {{"no descriptor", -1},
               {"pipe", pipeFds[0]},
               {"pseudo-terminal", ptySlave},
               {"pseudo-terminal master", ptyMaster},
               {"/dev/null", devNull}};
  for (const auto& c : cases) EXPECT_FALSE(ConsoleSpeakerAvailable(c.fd)) << c.name;

  for (int fd : {pipeFds[0], pipeFds[1], ptySlave, ptyMaster, devNull}) close(fd);
}

// ---------------------------------------------------------------- square wave

// Lengths of the runs of equal sign in `samples`.
std::vector<std::size_t> SignRunLengths(const std::vector<std::int16_t>& samples) {
  std::vector<std::size_t> runs;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const bool same = i > 0 && (samples[i] > 0) == (samples[i - 1] > 0);
    if (same) {
      ++runs.back();
    } else {
      runs.push_back(1);
    }
  }
  return runs;
}

std::vector<std::int16_t> WaveSamples(const SquareWave& wave, std::uint64_t count) {
  std::vector<std::int16_t> samples;
  for (std::uint64_t i = 0; i < count; ++i) samples.push_back(wave.Sample(i));
  return samples;
}

TEST(SoundWaveTest, ToneLengthsRoundToWholeSamples) {
  const struct {
    double ticks;
    unsigned rate;
    std::uint64_t samples;
  } cases[] = {
      {0.1, 48000, 264},        // 263.74
      {0.3, 48000, 791},        // 791.21
      {1.0 / 44.0, 48000, 60},  // the shortest audible tone, 59.94
      {0.1, 44100, 242},        // 242.31
      {18.2, 44100, 44100},     // one second
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToneSampleCount(c.ticks / kClockTicksPerSecond, c.rate), c.samples)
        << c.ticks << " ticks at " << c.rate << " Hz";
  }
  EXPECT_EQ(ToneSampleCount(0.0, 48000), 0u);
}

TEST(SoundWaveTest, HalfPeriodsMatchTheFrequencyAndTonesMeetAtAnEdge) {
  const SquareWave first{1000, 48000, 6000, 1};
  const std::vector<std::int16_t> samples = WaveSamples(first, 264);
  EXPECT_EQ(samples.front(), 6000);
  EXPECT_EQ(SignRunLengths(samples), std::vector<std::size_t>(11, 24));

  // 11 half-periods end on the positive side, so the next tone starts negative.
  const SquareWave second{800, 48000, 6000, first.NextFirstSign(264)};
  EXPECT_EQ(second.Sample(0), -6000);
  EXPECT_EQ(SignRunLengths(WaveSamples(second, 90)), (std::vector<std::size_t>{30, 30, 30}));

  // Where a half-period is no whole number of samples, runs differ by one
  // sample and average out to the frequency: 1000 Hz at 44100 is 22.05.
  const std::vector<std::size_t> runs = SignRunLengths(WaveSamples({1000, 44100, 6000, 1}, 4410));
  ASSERT_EQ(runs.size(), 200u);
  for (std::size_t run : runs) EXPECT_TRUE(run == 22 || run == 23) << run;
}

TEST(SoundWaveTest, SilenceAndUnsampleableFrequenciesAreZeroAndKeepTheSign) {
  for (int frequency : {0, 24001, 32767}) {
    const SquareWave wave{frequency, 48000, 6000, -1};
    EXPECT_EQ(WaveSamples(wave, 100), std::vector<std::int16_t>(100, 0)) << frequency;
    EXPECT_EQ(wave.NextFirstSign(100), -1) << frequency;
  }
  // Half the rate is the highest pitch a stream can carry: one sample a half-period.
  const SquareWave nyquist{24000, 48000, 6000, 1};
  EXPECT_EQ(WaveSamples(nyquist, 4), (std::vector<std::int16_t>{6000, -6000, 6000, -6000}));
}

// ---------------------------------------------------------------- choice

TEST(SoundChoiceTest, WithoutAlsaAConsoleUsesItsSpeakerAndOtherTerminalsTheBell) {
  for (const bool consoleSpeaker : {true, false}) {
    SCOPED_TRACE(consoleSpeaker ? "virtual console" : "other terminal");
    FakeSpeaker speaker;
    int bells = 0;
    SoundSetup setup;
    setup.tryAlsa = false;
    setup.consoleSpeaker = consoleSpeaker;
    setup.setSpeaker = speaker.Seam();
    setup.ringBell = [&bells] { ++bells; };
    std::unique_ptr<SoundOutput> output = MakeSoundOutput(setup);

    ToneQueue queue;
    output->Queue(queue.Append(SteadySeconds(), 1000, 0.010));
    output->Queue(queue.Append(SteadySeconds(), 800, 0.010));
    if (consoleSpeaker) {
      ASSERT_TRUE(speaker.WaitForCalls(3, 3000ms));
      EXPECT_EQ(speaker.Divisors(), (std::vector<int>{1193, 1491, 0}));
      EXPECT_EQ(bells, 0);
    } else {
      EXPECT_EQ(bells, 1) << "the bell rings once for the burst";
      EXPECT_TRUE(speaker.Calls().empty());
    }
  }
}

#if GLOWPAD_HAVE_ALSA

// ---------------------------------------------------------------- ALSA

struct ChildResult {
  int exitCode = -1;  // -1 when the child did not exit normally
  std::string standardError;
};

// Runs `body` in a child process whose fd 2 goes to a pipe, so ALSA starts
// there with a fresh configuration (it caches the one it read first) and
// anything it prints is caught. The child reports failure on fd 2 itself.
ChildResult RunInChild(const std::function<int()>& body) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    dup2(pipeFds[1], STDERR_FILENO);
    close(pipeFds[1]);
    alarm(30);  // a hang fails the test instead of stalling it
    _exit(body());
  }
  close(pipeFds[1]);
  ChildResult result;
  char buffer[512];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    result.standardError.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

int ChildFailure(const std::string& why) {
  const std::string line = why + "\n";
  (void)!write(STDERR_FILENO, line.data(), line.size());
  return 1;
}

void WriteText(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

std::vector<std::int16_t> ReadSamples(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<std::int16_t> samples(bytes.size() / sizeof(std::int16_t));
  std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(samples.size() * 2),
            reinterpret_cast<char*>(samples.data()));
  return samples;
}

class SoundAlsaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "glowpad-sound-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // A configuration whose default device records what is played into `raw`.
  std::filesystem::path FileDeviceConfig(const std::filesystem::path& raw) {
    const std::filesystem::path config = dir_ / "file.conf";
    WriteText(config,
              "pcm.null { type null }\n"
              "pcm.!default {\n"
              "  type file\n"
              "  slave.pcm \"null\"\n"
              "  file \"" +
                  raw.string() +
                  "\"\n"
                  "  format \"raw\"\n"
                  "}\n");
    return config;
  }

  std::filesystem::path dir_;
};

// The entry pair: 1000 Hz for 0.1 tick, then 800 Hz for 0.3 tick, queued as
// Console::Tone queues them, must reach the device back to back.
TEST_F(SoundAlsaTest, PlaysTheEntryPairGaplessAsSquareWaves) {
  const std::filesystem::path raw = dir_ / "played.raw";
  const std::filesystem::path config = FileDeviceConfig(raw);
  const double firstSeconds = 0.1 / kClockTicksPerSecond;
  const double secondSeconds = 0.3 / kClockTicksPerSecond;

  const ChildResult child = RunInChild([&] {
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    bool rang = false;
    AlsaOutput output("default", [&rang] { return std::make_unique<BellOutput>([&rang] { rang = true; }); });
    if (!output.AwaitOpen()) return ChildFailure("the file device did not open");
    ToneQueue queue;
    output.Queue(queue.Append(SteadySeconds(), 1000, firstSeconds));
    if (const auto until = queue.WaitBeforeQueuing(SteadySeconds())) {
      std::this_thread::sleep_until(SteadyTimeAt(*until));
    }
    const ScheduledTone second = queue.Append(SteadySeconds(), 800, secondSeconds);
    output.Queue(second);
    // Long enough to play, linger and close the stream.
    std::this_thread::sleep_until(SteadyTimeAt(second.end) + 200ms);
    if (const long wakeups = OtherThreadWakeupsOver(300ms); wakeups != 0) {
      return ChildFailure("the idle output thread woke " + std::to_string(wakeups) + " times");
    }
    if (rang) return ChildFailure("the bell rang");
    return 0;
  });
  ASSERT_EQ(child.exitCode, 0) << child.standardError;
  EXPECT_EQ(child.standardError, "");

  // Locate the tones by their non-zero samples; no silence may split them.
  const std::vector<std::int16_t> samples = ReadSamples(raw);
  const auto isSound = [](std::int16_t s) { return s != 0; };
  const auto first = std::find_if(samples.begin(), samples.end(), isSound);
  ASSERT_NE(first, samples.end()) << "nothing sounded";
  const auto last = std::find_if(samples.rbegin(), samples.rend(), isSound).base();
  const std::vector<std::int16_t> sound(first, last);
  EXPECT_EQ(std::count(sound.begin(), sound.end(), 0), 0) << "a gap inside the pair";

  // Half-periods are 24 samples at 1000 Hz and 30 at 800 Hz; each run of equal
  // sign is one half-period (the last one of the pair may be cut short).
  const double rate = kAlsaSampleRate;
  const double firstHalf = rate / 2000.0;
  const double secondHalf = rate / 1600.0;
  const std::vector<std::size_t> runs = SignRunLengths(sound);
  const auto near = [](std::size_t run, double half) { return std::abs(run - half) <= 1.0; };
  std::size_t firstRuns = 0;
  std::size_t firstSamples = 0;
  while (firstRuns < runs.size() && near(runs[firstRuns], firstHalf)) {
    firstSamples += runs[firstRuns++];
  }
  ASSERT_GE(firstRuns, 5u) << "no 1000 Hz tone at the start";
  ASSERT_GE(runs.size() - firstRuns, 5u) << "no 800 Hz tone after the first";
  std::size_t secondFullRuns = 0;
  std::size_t secondFullSamples = 0;
  for (std::size_t i = firstRuns; i + 1 < runs.size(); ++i) {
    EXPECT_TRUE(near(runs[i], secondHalf)) << "half-period " << i << " is " << runs[i];
    ++secondFullRuns;
    secondFullSamples += runs[i];
  }
  EXPECT_LE(runs.back(), secondHalf + 1.0);
  const std::size_t secondSamples = sound.size() - firstSamples;

  // Durations within one half-period, frequencies within 3%.
  EXPECT_NEAR(firstSamples, firstSeconds * rate, firstHalf);
  EXPECT_NEAR(secondSamples, secondSeconds * rate, secondHalf);
  EXPECT_NEAR(rate * firstRuns / (2.0 * firstSamples), 1000.0, 30.0);
  EXPECT_NEAR(rate * secondFullRuns / (2.0 * secondFullSamples), 800.0, 24.0);
}

// Without a device the output falls back, and ALSA's complaints never reach
// the terminal: the child's whole stderr is checked.
TEST_F(SoundAlsaTest, FallsBackSilentlyWhenNoDeviceOpens) {
  const std::filesystem::path valid = FileDeviceConfig(dir_ / "unused.raw");
  const std::filesystem::path missingCard = dir_ / "missing-card.conf";
  WriteText(missingCard, "pcm.!default { type hw card 99 }\n");
  const std::filesystem::path broken = dir_ / "broken.conf";
  WriteText(broken, "pcm.!default { type \n");

  const struct {
    const char* name;
    std::filesystem::path config;
    const char* device;
    bool consoleSpeaker;
  } cases[] = {
      {"unknown device name", valid, "glowpad_no_such_device", false},
      {"default on a missing card", missingCard, "default", false},
      {"unreadable configuration", broken, "default", false},
      {"missing card on a virtual console", missingCard, "default", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildResult child = RunInChild([&] {
      setenv("ALSA_CONFIG_PATH", c.config.c_str(), 1);
      FakeSpeaker speaker;
      int bells = 0;
      SoundSetup setup;
      setup.tryAlsa = true;
      setup.alsaDevice = c.device;
      setup.consoleSpeaker = c.consoleSpeaker;
      setup.setSpeaker = speaker.Seam();
      setup.ringBell = [&bells] { ++bells; };
      const std::unique_ptr<SoundOutput> output = MakeSoundOutput(setup);
      auto* alsa = dynamic_cast<AlsaOutput*>(output.get());
      if (alsa == nullptr) return ChildFailure("ALSA was not tried");
      if (alsa->AwaitOpen()) return ChildFailure("the device opened");

      ToneQueue queue;
      output->Queue(queue.Append(SteadySeconds(), 1000, 0.010));
      output->Queue(queue.Append(SteadySeconds(), 800, 0.010));
      if (c.consoleSpeaker) {
        if (!speaker.WaitForCalls(3, 3000ms) || speaker.Divisors() != std::vector<int>{1193, 1491, 0}) {
          return ChildFailure("the speaker did not play the pair");
        }
        if (bells != 0) return ChildFailure("the bell rang on a virtual console");
      } else if (bells != 1) {
        return ChildFailure("the bell rang " + std::to_string(bells) + " times for one burst");
      }
      return 0;
    });
    EXPECT_EQ(child.exitCode, 0) << child.standardError;
    EXPECT_EQ(child.standardError, "");
  }
}

// Stands in for the program's thread as the console's Post gives it to the
// sound output: work handed over from the output's thread waits here until
// the test's thread runs it.
class ProgramThread {
 public:
  RunOnProgramThread Poster() {
    return [this](std::function<void()> work) {
      std::lock_guard lock(mutex_);
      work_.push_back(std::move(work));
      posted_.notify_all();
    };
  }

  // Runs what was posted, waiting up to `timeout` for something; false when
  // nothing came.
  bool RunPosted(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!posted_.wait_for(lock, timeout, [this] { return !work_.empty(); })) return false;
    std::vector<std::function<void()>> work;
    work.swap(work_);
    lock.unlock();
    for (const std::function<void()>& item : work) item();
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::vector<std::function<void()>> work_;
};

// Tones queued before the open has failed: ALSA reads its configuration from
// a FIFO here, so the open waits until the test has queued the first tone,
// and then fails. The tone that waited rings the bell as soon as the
// program's thread runs the work the output hands it, with no further Tone
// call; a tone queued before that work runs comes after it.
TEST_F(SoundAlsaTest, ToneQueuedWhileOpeningRingsOnTheProgramThreadOnceTheOpenFails) {
  const struct {
    const char* name;
    bool programThread;  // the output can reach the program's thread
    int nextFrequency;   // a tone queued after the failure; -1: none, 0: silent
    bool nextStartsBurst;
    int bellsAfterNext;  // after the next tone, before the posted work runs
    int bells;           // at the end
  } cases[] = {
      {"no further tone", true, -1, false, 0, 1},
      {"its burst goes on first", true, 0, false, 1, 1},
      {"a new burst starts first", true, 800, true, 2, 2},
      {"no way to the program's thread: with the next tone", false, 800, true, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path config = dir_ / "slow.conf";
    std::filesystem::remove(config);
    ASSERT_EQ(mkfifo(config.c_str(), 0600), 0);
    const ChildResult child = RunInChild([&] {
      setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
      ProgramThread program;
      int bells = 0;
      SoundSetup setup;
      setup.tryAlsa = true;
      setup.ringBell = [&bells] { ++bells; };
      if (c.programThread) setup.runOnProgramThread = program.Poster();
      const std::unique_ptr<SoundOutput> output = MakeSoundOutput(setup);
      ToneQueue queue;
      output->Queue(queue.Append(SteadySeconds(), 1000, 0.010));
      { std::ofstream(config) << "pcm.!default { type hw card 99 }\n"; }
      if (dynamic_cast<AlsaOutput&>(*output).AwaitOpen()) return ChildFailure("the device opened");
      if (bells != 0) return ChildFailure("the bell rang off the program's thread");
      if (c.nextFrequency >= 0) {
        ScheduledTone next = queue.Append(SteadySeconds(), c.nextFrequency, 0.010);
        next.startsBurst = c.nextStartsBurst;
        output->Queue(next);
        if (bells != c.bellsAfterNext) {
          return ChildFailure("the next tone left " + std::to_string(bells) + " bells");
        }
      }
      const bool posted = program.RunPosted(c.programThread ? 3000ms : 100ms);
      if (posted != c.programThread) return ChildFailure("posted work: " + std::to_string(posted));
      if (bells != c.bells) return ChildFailure("the bell rang " + std::to_string(bells) + " times");
      return 0;
    });
    EXPECT_EQ(child.exitCode, 0) << child.standardError;
    EXPECT_EQ(child.standardError, "");
  }
}

TEST_F(SoundAlsaTest, ToneQueuedWhileOpeningPlaysOnceTheDeviceWorks) {
  const std::filesystem::path raw = dir_ / "played.raw";
  const std::filesystem::path fileConfig = FileDeviceConfig(raw);
  const std::filesystem::path config = dir_ / "slow.conf";
  ASSERT_EQ(mkfifo(config.c_str(), 0600), 0);
  const ChildResult child = RunInChild([&] {
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    AlsaOutput output("default", [] { return std::make_unique<BellOutput>([] {}); });
    ToneQueue queue;
    const ScheduledTone tone = queue.Append(SteadySeconds(), 1000, 0.1 / kClockTicksPerSecond);
    output.Queue(tone);
    {
      std::ifstream text(fileConfig);
      std::ofstream(config) << text.rdbuf();
    }
    if (!output.AwaitOpen()) return ChildFailure("the file device did not open");
    std::this_thread::sleep_until(SteadyTimeAt(tone.end) + 200ms);
    return 0;
  });
  ASSERT_EQ(child.exitCode, 0) << child.standardError;
  const std::vector<std::int16_t> samples = ReadSamples(raw);
  EXPECT_EQ(std::count_if(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; }), 264);
}

#endif  // GLOWPAD_HAVE_ALSA

}  // namespace
}  // namespace glowpad
