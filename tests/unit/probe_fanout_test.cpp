/*
 * Runs many small probes through the fan-out and checks both the peak number running together and
 * the lines gathered in the report. The probes share counters under one mutex and wait on a
 * condition variable, which makes the peak measurable.
 */
#include "commands/probe_fanout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

#include "icinga2/report_check.h"

using commands::ProbeFanOut;

TEST(ProbeFanOut, RunsTenAtOnceAtMostAndCollectsEveryLine) {
  constexpr int kProbes = 43;
  icinga2::CheckReport report;
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0, most = 0;
  bool allStarted = false;
  {
    ProbeFanOut fanOut(report);
    for (int i = 0; i < kProbes; ++i) {
      fanOut.Start([&, i]() -> std::unique_ptr<icinga2::SubjectReport> {
        // The wait releases this lock, so other probes can enter and count themselves. Its
        // five-second limit keeps a fan-out that never reaches ten from hanging the test; the peak
        // check then fails.
        std::unique_lock lock(mutex);
        most = std::max(most, ++running);
        changed.notify_all();
        // Hold the slot until ten run together (or no more will come), so a guard that
        // let an eleventh in would show.
        changed.wait_for(lock, std::chrono::seconds(5),
                         [&] { return running >= ProbeFanOut::kMaxParallel || allStarted; });
        --running;
        if (i % 4 == 0) return nullptr;  // nothing to report
        auto line = std::make_unique<icinga2::SubjectReport>();
        line->Name = std::to_string(i);
        return line;
      });
    }
    {
      // The flag is set under the mutex so that no probe can miss the wake-up between testing its
      // condition and going to sleep. The last probes, too few to make ten, depend on it.
      std::lock_guard lock(mutex);
      allStarted = true;
      changed.notify_all();
    }
    fanOut.Finish();
  }
  EXPECT_EQ(most, ProbeFanOut::kMaxParallel);
  ASSERT_TRUE(report.Subjects.has_value());
  std::set<std::string> names;
  for (const auto& line : *report.Subjects) names.insert(line->Name);
  std::set<std::string> want;
  for (int i = 0; i < kProbes; ++i)
    if (i % 4 != 0) want.insert(std::to_string(i));
  EXPECT_EQ(names, want);
  // The set hides duplicates, so the size is compared too: of 43 probes, 11 return nothing and 32
  // lines must remain.
  EXPECT_EQ(report.Subjects->size(), want.size());
}

TEST(ProbeFanOut, NoProbesNoLines) {
  icinga2::CheckReport report;
  ProbeFanOut fanOut(report);
  fanOut.Finish();
  EXPECT_FALSE(report.Subjects.has_value());
}
