// The Velero checks on the sample backups and schedules, printed in the process's time zone.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "perfdata_reader.h"
#include "process.h"
#include "shared_cluster_test.h"
#include "simcluster.h"

namespace {

// Both checks run against one cluster loaded from the kScenario file. The cluster keeps a record
// of the requests it has received, so a test that counts or lists them has to clear that record
// before its run.
class VeleroChecks : public e2e::SharedClusterTest<VeleroChecks> {
 public:
  static constexpr const char* kScenario = "velero.json";

 protected:
  // TZ is set on every run, UTC unless a test names another zone, so the expected times don't
  // depend on the machine's own zone. The base class's Run is named in full because this one hides
  // it.
  static e2e::ProcessResult Run(std::vector<std::string> args, const std::string& zone = "UTC") {
    e2e::ProcessOptions options;
    options.extraEnv["TZ"] = zone;
    return SharedClusterTest::Run(std::move(args), options);
  }
};

// "YYYY-MM-DD hh:mm:ss +0000 UTC" as printed for an instant relative to now.
const std::string kUtcTime = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \+0000 UTC)";

}  // namespace

TEST_F(VeleroChecks, BackupRules) {
  auto r = Run({"check", "velerobackups", "--includeOk"});
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(r.err, "");
  // regex_match has to cover the whole output, so an extra line or a trailing newline fails too.
  // Problems come first and Ok lines last, across namespaces: velero-adhoc's warning stands before
  // velero's Ok lines. The phase alone can make a backup Critical, as Failed does with 0 errors.
  std::regex want(
      "VeleroBackups is Critical\n"
      "> VeleroBackup velero/nightly-full-20250317010027 is Critical\\. Phase=PartiallyFailed\\. Backup has failed "
      "with "
      "3 errors\n"
      "> VeleroBackup velero/pre-upgrade-shop is Warning\\. Phase=Completed\\. Backup has completed with 1 warnings\n"
      "> VeleroBackup velero/weekly-config-20250316030012 is Critical\\. Phase=Failed\\. Backup has failed with 0 "
      "errors\n"
      "> VeleroBackup velero/expired-long-ago is Warning\\. Phase=Completed\\. Backup was supposed to expire more "
      "than 24 hours ago, expired at: 2025-04-14 09:41:05 \\+0000 UTC\n"
      "> VeleroBackup velero/nightly-csi-20260207010012 is Warning\\. Phase=WaitingForPluginOperations\\. Backup has "
      "started more than 24 hours ago, started at: 2026-02-07 01:00:12 \\+0000 UTC\n"
      "> VeleroBackup velero-adhoc/ledger-before-migration is Warning\\. Phase=InProgress\\. Backup has started more "
      "than 24 hours ago, started at: 2025-03-15 09:41:05 \\+0000 UTC\n"
      "> VeleroBackup velero/expired-23h-ago is Ok\\. Phase=Completed\\. Backup has completed\n"
      "> VeleroBackup velero/expires-later is Ok\\. Phase=Completed\\. Backup has completed\n"
      "> VeleroBackup velero/deleting is Ok\\. Phase=Deleting\\. Backup has completed\n"
      "> VeleroBackup velero/no-expiry is Ok\\. Phase=Completed\\. Backup has completed");
  EXPECT_TRUE(std::regex_match(r.out, want)) << r.out;
}

TEST_F(VeleroChecks, TimesFollowTheProcessZone) {
  auto r = Run({"check", "velerobackups"}, "Europe/Berlin");
  // The instant is 09:41:05 UTC in both lines. Berlin is two hours ahead in April (11:41:05 CEST)
  // and one hour ahead in March (10:41:05 CET), so the offset must follow the printed date, not
  // the day of the run.
  EXPECT_NE(r.out.find("expired at: 2025-04-14 11:41:05 +0200 CEST\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("started at: 2025-03-15 10:41:05 +0100 CET"), std::string::npos) << r.out;
}

TEST_F(VeleroChecks, ScheduleRules) {
  auto r = Run({"check", "veleroschedules", "-a"});
  // One schedule is Unknown and one Critical; Critical wins for both the headline and the exit
  // code.
  EXPECT_EQ(r.exitCode, 2) << r.err;
  // Only the last schedule needs the kUtcTime pattern, as its time moves with the day of the run;
  // the stale one has a fixed date.
  std::regex want(
      "VeleroSchedules is Critical\n"
      "> VeleroSchedule velero/hourly-ledger is Unknown\\. Schedule does not have a LastBackup\n"
      "> VeleroSchedule velero/nightly-full is Critical\\. Schedule was not executed in the last 24 hours, last "
      "excution was at: 2025-03-17 01:00:27 \\+0000 UTC\n"
      "> VeleroSchedule velero/ran-23h-ago is Ok\\. Schedule was executed within the last 24 hours, last excution "
      "was at: " +
      kUtcTime);
  EXPECT_TRUE(std::regex_match(r.out, want)) << r.out;
}

TEST_F(VeleroChecks, PerfdataGivesEachScheduleItsAgeAgainstTheDayLimit) {
  auto r = Run({"check", "veleroschedules", "--perfdata", "--namespace", "velero"});
  EXPECT_EQ(r.exitCode, 2) << r.err;
  const auto items = e2e::ReadPerfdata(e2e::SplitPluginOutput(r.out).second);
  // A schedule without a last backup still counts as examined, and is the one unknown.
  EXPECT_EQ(e2e::PerfdataItem(items, "examined").value, 3);
  EXPECT_EQ(e2e::PerfdataItem(items, "unknown").value, 1);
  const auto& stale = e2e::PerfdataItem(items, "velero/nightly-full age");
  const auto& recent = e2e::PerfdataItem(items, "velero/ran-23h-ago age");
  for (const auto* item : {&stale, &recent}) {
    EXPECT_EQ(item->unit, "s");
    // The limit is 24 * 3600 = 86400 seconds.
    EXPECT_EQ(item->critical, "86400");
    EXPECT_EQ(item->min, "0");
  }
  EXPECT_GT(stale.value, 86400);
  // The age must lie above 82740 s, a minute short of 23 hours, and below the limit.
  EXPECT_GT(recent.value, 23 * 3600 - 60);
  EXPECT_LT(recent.value, 86400);
  EXPECT_THROW(e2e::PerfdataItem(items, "velero/hourly-ledger age"), std::runtime_error) << "never ran: no age";
}

TEST_F(VeleroChecks, SelectorGoesWithEveryVeleroList) {
  for (const char* check : {"velerobackups", "veleroschedules"}) {
    // Without this the second pass would also count the first check's four requests.
    sim_->ClearRequests();
    auto r = Run({"check", check, "--selector", "velero.io/storage-location=nowhere"});
    // The std::string makes this a comparison of text, not of pointers. A selector that matches
    // nothing leaves the bare Ok headline.
    EXPECT_EQ(r.out, check == std::string("velerobackups") ? "VeleroBackups is Ok" : "VeleroSchedules is Ok");
    auto requests = sim_->Requests();
    ASSERT_EQ(requests.size(), 4U) << check;  // the namespaces, then one list in each of the three
    // The selector is meant for the Velero objects; sent with the namespace list, it would filter
    // the namespaces themselves.
    EXPECT_EQ(requests.front().query, "");
    for (size_t i = 1; i < requests.size(); ++i)
      EXPECT_EQ(requests[i].query, "labelSelector=velero.io%2Fstorage-location%3Dnowhere") << requests[i].path;
  }
}

TEST_F(VeleroChecks, OneListPerNamespaceThroughTheVeleroGroup) {
  sim_->ClearRequests();
  auto r = Run({"check", "veleroschedules"});
  auto paths = sim_->RequestPaths();
  // Stops the test here on an empty record, since front() and begin() + 1 below need at least one
  // path.
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.front(), "/api/v1/namespaces");
  // The order of the lists is left open, but a multiset still fails on a namespace listed twice,
  // which a set would hide.
  std::multiset<std::string> lists(paths.begin() + 1, paths.end());
  EXPECT_EQ(lists, (std::multiset<std::string>{"/apis/velero.io/v1/namespaces/default/schedules",
                                               "/apis/velero.io/v1/namespaces/velero/schedules",
                                               "/apis/velero.io/v1/namespaces/velero-adhoc/schedules"}));
}

// Uses a cluster of its own that defines namespaces and no Velero resources.
TEST(VeleroNotInstalled, EndsAtTheFirstNamespace) {
  e2e::SimCluster sim(R"({"namespaces": ["default", "velero"]})");
  for (const char* check : {"velerobackups", "veleroschedules"}) {
    auto r = e2e::RunOrvasse({"--kubeconfig", sim.kubeconfig(), "check", check});
    EXPECT_EQ(r.exitCode, 2);
    // Exit code 2 also stands for Critical, so the empty standard output is what tells a failed
    // run from a verdict.
    EXPECT_EQ(r.out, "");
    std::string resource = std::string(check) == "velerobackups" ? "backups" : "schedules";
    // The whole error output is compared: two namespaces exist but the message appears once, so
    // the run ended at the first failed list.
    EXPECT_EQ(r.err, "the server could not find the requested resource (get " + resource + ".velero.io)\n");
  }
}
