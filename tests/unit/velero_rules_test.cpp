/*
 * Runs the rules for Velero backups and schedules over tables of made-up objects. All times are
 * set relative to one fixed instant, so no result depends on the clock. Each row passes through
 * the judging function and is rendered as its plugin line, or "-" when the rule returns none. The
 * rows cluster around the 24-hour limits to pin which side the exact boundary falls on.
 */
#include <gtest/gtest.h>

#include "commands/check_velero_backups.h"
#include "commands/check_velero_schedules.h"
#include "kube/api/objects.h"
#include "rendered_line.h"
#include "zone_guard.h"

using namespace commands;
using support::Timestamp;
using testing_files::Render;

namespace {

constexpr int64_t kHour = 3600;
const Timestamp kNow{1709288100, 0};  // 2024-03-01 10:15:00 UTC

// The expected lines contain formatted times ending in "+0000 UTC". Holding the guard as a member
// keeps that zone in force for the whole test body, whatever the machine is set to.
class VeleroRules : public ::testing::Test {
 private:
  testing_files::ZoneGuard utc_{"UTC"};
};

// Both times are offsets in seconds from kNow but point opposite ways: expiresIn counts forward,
// so a negative value has already expired, and startedAgo counts back. A row that passes {} leaves
// the time unset, which the rules treat differently from an old time.
kube::VeleroBackup Backup(std::string phase, std::optional<int64_t> expiresIn, std::optional<int64_t> startedAgo,
                          int64_t warnings = 0, int64_t errors = 0) {
  kube::VeleroBackup b{.name = "b", .phase = std::move(phase), .warnings = warnings, .errors = errors};
  if (expiresIn) b.expiration = support::AddSeconds(kNow, *expiresIn);
  if (startedAgo) b.startTimestamp = support::AddSeconds(kNow, -*startedAgo);
  return b;
}

}  // namespace

// The phase picks the rule. Failed phases are Critical and quote the error count even when it is 0
// or negative. Completed and Deleting look at warnings first, then at an expiry more than 24 hours
// past, and otherwise are Ok, shown only with includeOk. Phases still under way warn once started
// more than 24 hours ago and never give an Ok line. Phases are matched with case, so "completed"
// gives nothing.
TEST_F(VeleroRules, BackupPhaseTable) {
  // This is 2024-02-29 10:15:00. A backup started exactly then is still within the limit; one
  // started a second earlier, at 10:14:59, draws the Warning.
  const Timestamp startThreshold = support::AddSeconds(kNow, -24 * kHour);
  struct Case {
    kube::VeleroBackup backup;
    bool includeOk;
    std::string want;
  } cases[] = {
      {Backup("PartiallyFailed", {}, {}, 1, 0), false,
       "> VeleroBackup ns/b is Critical. Phase=PartiallyFailed. Backup has failed with 0 errors"},
      {Backup("Failed", {}, {}, 0, 5), false,
       "> VeleroBackup ns/b is Critical. Phase=Failed. Backup has failed with 5 errors"},
      {Backup("FailedValidation", {}, {}, 0, -1), false,
       "> VeleroBackup ns/b is Critical. Phase=FailedValidation. Backup has failed with -1 errors"},
      // Warnings win over expiry.
      {Backup("Completed", -100 * kHour, {}, 2), false,
       "> VeleroBackup ns/b is Warning. Phase=Completed. Backup has completed with 2 warnings"},
      {Backup("Completed", -25 * kHour, {}), false,
       "> VeleroBackup ns/b is Warning. Phase=Completed. Backup was supposed to expire more than 24 hours ago, "
       "expired at: 2024-02-29 09:15:00 +0000 UTC"},
      {Backup("Completed", -23 * kHour, {}), false, "-"},
      {Backup("Completed", -24 * kHour, {}), true, "> VeleroBackup ns/b is Ok. Phase=Completed. Backup has completed"},
      {Backup("Completed", 30 * kHour, {}), true, "> VeleroBackup ns/b is Ok. Phase=Completed. Backup has completed"},
      {Backup("Deleting", -23 * kHour, {}), true, "> VeleroBackup ns/b is Ok. Phase=Deleting. Backup has completed"},
      {Backup("Deleting", -24 * kHour - 1, {}), false,
       "> VeleroBackup ns/b is Warning. Phase=Deleting. Backup was supposed to expire more than 24 hours ago, "
       "expired at: 2024-02-29 10:14:59 +0000 UTC"},
      // No expiry time: not stale.
      {Backup("Completed", {}, {}), true, "> VeleroBackup ns/b is Ok. Phase=Completed. Backup has completed"},
      {Backup("InProgress", {}, 2 * kHour), true, "-"},
      {Backup("InProgress", {}, 25 * kHour), false,
       "> VeleroBackup ns/b is Warning. Phase=InProgress. Backup has started more than 24 hours ago, started at: "
       "2024-02-29 09:15:00 +0000 UTC"},
      {Backup("New", {}, 24 * kHour), true, "-"},
      {Backup("New", {}, 24 * kHour + 1), false,
       "> VeleroBackup ns/b is Warning. Phase=New. Backup has started more than 24 hours ago, started at: "
       "2024-02-29 10:14:59 +0000 UTC"},
      // Not started yet: no start time, no line.
      {Backup("New", {}, {}), true, "-"},
      // The phases of Velero 1.12+ on the way to the end follow the same rule.
      {Backup("WaitingForPluginOperations", {}, 25 * kHour), false,
       "> VeleroBackup ns/b is Warning. Phase=WaitingForPluginOperations. Backup has started more than 24 hours ago, "
       "started at: 2024-02-29 09:15:00 +0000 UTC"},
      {Backup("WaitingForPluginOperationsPartiallyFailed", {}, 3 * 24 * kHour), false,
       "> VeleroBackup ns/b is Warning. Phase=WaitingForPluginOperationsPartiallyFailed. Backup has started more than "
       "24 hours ago, started at: 2024-02-27 10:15:00 +0000 UTC"},
      {Backup("Finalizing", {}, 2 * kHour), true, "-"},
      {Backup("FinalizingPartiallyFailed", {}, 24 * kHour + 1), false,
       "> VeleroBackup ns/b is Warning. Phase=FinalizingPartiallyFailed. Backup has started more than 24 hours ago, "
       "started at: 2024-02-29 10:14:59 +0000 UTC"},
      {Backup("Queued", {}, {}), true, "-"},
      {Backup("ReadyToStart", {}, 30 * kHour), false,
       "> VeleroBackup ns/b is Warning. Phase=ReadyToStart. Backup has started more than 24 hours ago, started at: "
       "2024-02-29 04:15:00 +0000 UTC"},
      {Backup("completed", -100 * kHour, {}), true, "-"},
      {Backup("", {}, {}), true, "-"},
  };
  // The rows hold no label, but a mismatch prints the rendered line, which names the phase
  // whenever the rule returned one.
  for (const auto& c : cases)
    EXPECT_EQ(Render(JudgeVeleroBackup(c.backup, "ns", kNow, startThreshold, c.includeOk)), c.want);
}

// A schedule that never ran is Unknown, not Critical. A run exactly 24 hours ago still counts as
// within the window, while 25 hours is Critical. Ok lines need includeOk: the 23-hour row passes
// false and gets none.
TEST_F(VeleroRules, ScheduleWindow) {
  const Timestamp threshold = support::AddSeconds(kNow, -24 * kHour);
  // Takes the age of the last run in seconds; nullopt leaves lastBackup unset.
  auto schedule = [](std::optional<int64_t> ranAgo) {
    kube::VeleroSchedule s{.name = "daily"};
    if (ranAgo) s.lastBackup = support::AddSeconds(kNow, -*ranAgo);
    return s;
  };
  struct Case {
    kube::VeleroSchedule schedule;
    bool includeOk;
    std::string want;
  } cases[] = {
      {schedule({}), false, "> VeleroSchedule ns/daily is Unknown. Schedule does not have a LastBackup"},
      {schedule(25 * kHour), false,
       "> VeleroSchedule ns/daily is Critical. Schedule was not executed in the last 24 hours, last excution was at: "
       "2024-02-29 09:15:00 +0000 UTC"},
      {schedule(5 * 24 * kHour), false,
       "> VeleroSchedule ns/daily is Critical. Schedule was not executed in the last 24 hours, last excution was at: "
       "2024-02-25 10:15:00 +0000 UTC"},
      {schedule(23 * kHour), false, "-"},
      {schedule(24 * kHour), true,
       "> VeleroSchedule ns/daily is Ok. Schedule was executed within the last 24 hours, last excution was at: "
       "2024-02-29 10:15:00 +0000 UTC"},
  };
  // Unlike the backup rule, this one gets only the threshold and not the current time.
  for (const auto& c : cases) EXPECT_EQ(Render(JudgeVeleroSchedule(c.schedule, "ns", threshold, c.includeOk)), c.want);
}
