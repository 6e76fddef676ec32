// SPDX-License-Identifier: MIT
// Background work on the in-memory console: every wait runs it on the
// program's thread, at its deadlines on the clock and when another thread
// posts, and otherwise moves the clock straight to the next event.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "memory_console.h"

namespace glowpad {
namespace {

constexpr double kStart = 36000.0;  // the memory console's clock at start

// Asks for the deadlines it was given, one after the other, and records the
// clock of every run and of the runs that met a deadline.
class PlannedWork : public BackgroundWork {
 public:
  explicit PlannedWork(std::vector<double> deadlines) : deadlines_(std::move(deadlines)) {}

  std::optional<double> Deadline() const override {
    if (next_ == deadlines_.size()) return std::nullopt;
    return deadlines_[next_];
  }
  void Run(double now) override {
    runs.push_back(now);
    if (next_ < deadlines_.size() && deadlines_[next_] <= now) {
      due.push_back(now);
      ++next_;
    }
  }

  std::vector<double> runs;
  std::vector<double> due;

 private:
  std::vector<double> deadlines_;
  std::size_t next_ = 0;
};

// Every wait wakes at the deadlines that fall inside it, at exactly their
// time, and still ends when it would have.
TEST(ConsoleBackground, EveryWaitRunsTheWorkAtItsDeadlines) {
  const struct {
    const char* name;
    std::function<void(MemoryConsole&)> wait;
    double ends;
  } cases[] = {
      {"key wait",
       [](MemoryConsole& console) {
         console.PressKeyAt(kStart + 1.0, 'a');
         EXPECT_EQ(console.WaitKey(), 'a');
       },
       kStart + 1.0},
      {"pause", [](MemoryConsole& console) { console.Sleep(1.0); }, kStart + 1.0},
      // One second of 1000 Hz; the second tone waits until it has nearly ended.
      {"tone hand-over",
       [](MemoryConsole& console) {
         console.Tone(1000, 18.2f);
         console.Tone(800, 1.0f);
       },
       kStart + 1.0 - 0.002},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryConsole console;
    PlannedWork work({kStart + 0.25, kStart + 0.5});
    console.AddBackgroundWork(work);
    c.wait(console);
    EXPECT_EQ(work.due, (std::vector<double>{kStart + 0.25, kStart + 0.5}));
    EXPECT_NEAR(console.Clock(), c.ends, 1e-6);
  }
}

TEST(ConsoleBackground, PostedWorkRunsOnTheProgramThreadAtTheWaitItWakes) {
  MemoryConsole console;
  PlannedWork work({});
  console.AddBackgroundWork(work);
  const std::thread::id programThread = std::this_thread::get_id();
  std::vector<std::string> ran;
  auto postFromAnotherThread = [&](std::string name) {
    std::thread([&console, &ran, programThread, name] {
      console.Post([&ran, programThread, name] {
        EXPECT_EQ(std::this_thread::get_id(), programThread) << name;
        ran.push_back(name);
      });
    }).join();
  };

  // Posted while the program is busy: runs when the next wait starts.
  postFromAnotherThread("before");
  EXPECT_TRUE(ran.empty());
  // Posted at 0.3 s while the program waits for a key that comes at 1 s; an
  // empty post at 0.6 s only wakes the wait, which runs the work again.
  console.ScheduleAt(kStart + 0.3, [&] { postFromAnotherThread("during"); });
  console.ScheduleAt(kStart + 0.6, [&] { std::thread([&] { console.Post({}); }).join(); });
  console.PressKeyAt(kStart + 1.0, 'k');
  EXPECT_EQ(console.WaitKey(), 'k');

  EXPECT_EQ(ran, (std::vector<std::string>{"before", "during"}));
  EXPECT_EQ(work.runs, (std::vector<double>{kStart, kStart + 0.3, kStart + 0.6, kStart + 1.0}));
}

TEST(ConsoleBackground, WithoutDeadlinesAWaitGoesStraightToItsEndAndRemovedWorkIsLeftAlone) {
  MemoryConsole console;
  PlannedWork idle({});
  PlannedWork removed({kStart + 0.5});
  console.AddBackgroundWork(idle);
  console.AddBackgroundWork(removed);
  console.RemoveBackgroundWork(removed);
  console.Sleep(1.0);
  EXPECT_EQ(idle.runs, (std::vector<double>{kStart, kStart + 1.0}));
  EXPECT_TRUE(removed.runs.empty());
  // Nothing left to wait for: the script has run out.
  EXPECT_THROW(console.WaitKey(), ScriptExhausted);
}

// Work that ran at its deadline and kept it would make a real wait spin:
// the test console refuses it instead of hanging.
TEST(ConsoleBackground, WorkThatKeepsAPassedDeadlineIsAnError) {
  class Stuck : public BackgroundWork {
    std::optional<double> Deadline() const override { return kStart + 0.1; }
    void Run(double) override {}
  } stuck;
  MemoryConsole console;
  console.AddBackgroundWork(stuck);
  EXPECT_THROW(console.Sleep(1.0), std::logic_error);
}

}  // namespace
}  // namespace glowpad
