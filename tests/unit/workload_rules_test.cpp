// The judgement of the pod, replica-count, job, node, claim and volume checks.
#include <gtest/gtest.h>

#include "commands/check_jobs.h"
#include "commands/check_nodes.h"
#include "commands/check_pods.h"
#include "commands/check_pvcs.h"
#include "commands/check_pvs.h"
#include "commands/replica_count_walk.h"
#include "kube/api/objects.h"
#include "rendered_line.h"

using namespace commands;
using icinga2::Status;
using testing_files::Render;

// Running and Succeeded are the good phases; others, including an empty one, are critical.
// Matching is case-sensitive, so "running" is critical too. The reason is printed only for bad
// pods, and its label stays even when the reason is empty.
TEST(PodRule, PhaseAloneDecides) {
  struct Case {
    kube::Pod pod;
    // Good objects yield a line only when this is set. Render's "-" is the expected text where no
    // line is wanted.
    bool includeOk;
    std::string want;
  } cases[] = {
      {{"web", "Running", ""}, false, "-"},
      {{"web", "Running", ""}, true, "> Pod ns/web is Ok. Status is Running"},
      {{"job", "Succeeded", ""}, true, "> Pod ns/job is Ok. Status is Succeeded"},
      {{"p", "Pending", ""}, false, "> Pod ns/p is Critical. Status is Pending, reason: "},
      {{"e", "Failed", "Evicted"}, false, "> Pod ns/e is Critical. Status is Failed, reason: Evicted"},
      {{"n", "", ""}, false, "> Pod ns/n is Critical. Status is , reason: "},
      {{"l", "running", ""}, false, "> Pod ns/l is Critical. Status is running, reason: "},
  };
  for (const auto& c : cases) EXPECT_EQ(Render(JudgePod(c.pod, "ns", c.includeOk)), c.want);
}

// For a rule that can warn, a gap of one in either direction is a warning, except that the rows
// with a desired count of 1 are critical: 2/3 and 3/2 warn, but 0/1 and 2/1 do not. A desired
// count of 0 with one observed does warn. Larger gaps, such as 5/3, are critical.
TEST(ReplicaCountRule, OrderOfCountsAndWarningCases) {
  // Prints observed before desired, so desired 3 and observed 2 read as 2/3.
  const ReplicaCountRule deployment{.lineType = "Deployment", .desiredFirst = false, .mismatchCanWarn = true};
  // Prints desired first, so 5 desired and 4 observed read as 5/4. That gap of one would be a
  // warning for the deployment rule but is critical here.
  const ReplicaCountRule daemonSet{.lineType = "DaemonSet", .desiredFirst = true, .mismatchCanWarn = false};
  struct Case {
    const ReplicaCountRule* rule;
    // Always desired then observed, whichever way round the rule prints them.
    int32_t desired, observed;
    bool includeOk;
    std::string want;
  } cases[] = {
      {&deployment, 3, 2, false, "> Deployment ns/o is Warning. Currently missing replicas: 2/3"},
      {&deployment, 3, 1, false, "> Deployment ns/o is Critical. Currently missing replicas: 1/3"},
      {&deployment, 1, 0, false, "> Deployment ns/o is Critical. Currently missing replicas: 0/1"},
      {&deployment, 1, 2, false, "> Deployment ns/o is Critical. Currently missing replicas: 2/1"},
      {&deployment, 0, 1, false, "> Deployment ns/o is Warning. Currently missing replicas: 1/0"},
      {&deployment, 2, 3, false, "> Deployment ns/o is Warning. Currently missing replicas: 3/2"},
      {&deployment, 3, 5, false, "> Deployment ns/o is Critical. Currently missing replicas: 5/3"},
      {&deployment, 3, 3, false, "-"},
      {&deployment, 3, 3, true, "> Deployment ns/o is Ok. Current replicas: 3/3"},
      {&deployment, -2, -1, false, "> Deployment ns/o is Warning. Currently missing replicas: -1/-2"},
      {&daemonSet, 5, 4, false, "> DaemonSet ns/o is Critical. Currently missing replicas: 5/4"},
      {&daemonSet, 6, 6, true, "> DaemonSet ns/o is Ok. Current replicas: 6/6"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Render(JudgeReplicaCounts(*c.rule, "o", "ns", c.desired, c.observed, c.includeOk)), c.want);
}

namespace {

// A row of the condition tables of jobs and nodes.
struct ConditionCase {
  std::vector<kube::Condition> conditions;
  // Decides whether a healthy object yields a line; rows with bad conditions expect one even when
  // it is false.
  bool includeOk;
  std::optional<std::string> summary;  // none: no line
  // Critical by default, so only rows that expect an OK line have to name a status. Rows without a
  // line never reach the comparison.
  Status status = icinga2::STATUS_CRITICAL;
};

}  // namespace

// A job counts as complete unless some condition speaks against it, so one with no conditions at
// all is OK. Failed contributes its reason, a Complete that is not True contributes a line break
// and its reason, and unknown types are spelled out in full. Entries are joined by a line break,
// which explains the blank line in "a\n\nb": one break is the separator, the other belongs to
// Complete. A failure with an empty reason still makes the job critical.
TEST(JobRule, ConditionTable) {
  const ConditionCase cases[] = {
      {{{"Complete", "True", ""}}, false, std::nullopt},
      {{{"Complete", "True", ""}}, true, "Job is complete.", icinga2::STATUS_OK},
      {{}, true, "Job is complete.", icinga2::STATUS_OK},
      {{{"Failed", "True", "BackoffLimitExceeded"}}, false, "Job is not complete: BackoffLimitExceeded"},
      {{{"Complete", "False", "X"}}, false, "Job is not complete: \nX"},
      {{{"Suspended", "True", "JobSuspended"}},
       false,
       "Job is not complete: unknown condition: Suspended, status: True, reason: JobSuspended"},
      {{{"Suspended", "False", "JobResumed"}},
       false,
       "Job is not complete: unknown condition: Suspended, status: False, reason: JobResumed"},
      {{{"Failed", "Unknown", "a"}, {"Complete", "", "b"}}, false, "Job is not complete: a\n\nb"},
      // An empty first entry leaves the text empty, so the next entry gets no separator.
      {{{"Failed", "True", ""}, {"Failed", "True", "b"}}, false, "Job is not complete: b"},
      {{{"Failed", "True", ""}}, false, "Job is not complete: "},
      // The interim conditions Kubernetes 1.31+ writes ahead of Complete and Failed.
      {{{"SuccessCriteriaMet", "True", "CompletionsReached"}, {"Complete", "True", "CompletionsReached"}},
       true,
       "Job is complete.",
       icinga2::STATUS_OK},
      {{{"SuccessCriteriaMet", "True", "SuccessPolicy"}}, false, std::nullopt},
      {{{"SuccessCriteriaMet", "False", "X"}},
       false,
       "Job is not complete: unknown condition: SuccessCriteriaMet, status: False, reason: X"},
      {{{"FailureTarget", "True", "BackoffLimitExceeded"}, {"Failed", "True", "BackoffLimitExceeded"}},
       false,
       "Job is not complete: unknown condition: FailureTarget, status: True, reason: BackoffLimitExceeded\n"
       "BackoffLimitExceeded"},
  };
  for (const auto& c : cases) {
    auto line = JudgeJob(kube::Job{"j", c.conditions}, c.includeOk);
    // A fatal assertion, because the summaries are dereferenced below: once both sides agree, a
    // present line also guarantees a present expectation.
    ASSERT_EQ(line.has_value(), c.summary.has_value());
    if (!line) continue;
    EXPECT_EQ(line->Summary, *c.summary);
    EXPECT_EQ(line->IC2Status, c.status);
    EXPECT_EQ(line->Namespace, "");  // job lines carry no namespace
  }
}

// Pressure conditions and NetworkUnavailable are healthy when False; Ready, EtcdIsVoter and the
// agent's Ready-like conditions when True. Any other status, such as Unknown or an empty one,
// counts as bad and adds Type=Reason. A bad Ready brings a line break of its own on top of the
// separator, so it follows other entries after a blank line and leaves a break after the colon
// when it stands alone. No conditions at all means ready.
TEST(NodeRule, ConditionTable) {
  using C = kube::Condition;
  // Mixes both polarities: three conditions that must be False and one that must be True. A rule
  // expecting the same status from each would report this node.
  const std::vector<C> healthy = {{"MemoryPressure", "False", "KubeletHasSufficientMemory"},
                                  {"DiskPressure", "False", "KubeletHasNoDiskPressure"},
                                  {"PIDPressure", "False", "KubeletHasSufficientPID"},
                                  {"Ready", "True", "KubeletReady"}};
  const ConditionCase cases[] = {
      {healthy, false, std::nullopt},
      {healthy, true, "Node is ready", icinga2::STATUS_OK},
      {{}, true, "Node is ready", icinga2::STATUS_OK},
      {{{"Ready", "False", "KubeletNotReady"}}, false, "Node is not ready: \nReady=KubeletNotReady"},
      {{{"MemoryPressure", "Unknown", "NodeStatusUnknown"},
        {"DiskPressure", "Unknown", "NodeStatusUnknown"},
        {"PIDPressure", "Unknown", "NodeStatusUnknown"},
        {"Ready", "Unknown", "NodeStatusUnknown"}},
       false,
       "Node is not ready: MemoryPressure=NodeStatusUnknown\nDiskPressure=NodeStatusUnknown\n"
       "PIDPressure=NodeStatusUnknown\n\nReady=NodeStatusUnknown"},
      {{{"DiskPressure", "True", "KubeletHasDiskPressure"}},
       false,
       "Node is not ready: DiskPressure=KubeletHasDiskPressure"},
      {{{"NetworkUnavailable", "False", "CiliumIsUp"}}, false, std::nullopt},
      {{{"NetworkUnavailable", "True", "NoRouteCreated"}},
       false,
       "Node is not ready: NetworkUnavailable=NoRouteCreated"},
      {{{"EtcdIsVoter", "True", ""}}, false, std::nullopt},
      {{{"EtcdIsVoter", "False", "NotVoter"}}, false, "Node is not ready: EtcdIsVoter=NotVoter"},
      {{{"DiskPressure", "", ""}}, false, "Node is not ready: DiskPressure="},
      // The EKS node agent's conditions hold when healthy; bad, they get no line break of their own.
      {{{"KernelReady", "True", "KernelIsReady"},
        {"StorageReady", "True", "DiskIsReady"},
        {"NetworkingReady", "True", "NetworkingIsReady"},
        {"Ready", "True", "KubeletReady"}},
       true,
       "Node is ready",
       icinga2::STATUS_OK},
      {{{"NetworkingReady", "False", "IPAMDNotReady"}}, false, "Node is not ready: NetworkingReady=IPAMDNotReady"},
      {{{"AcceleratedHardwareReady", "Unknown", "NotReporting"}, {"Ready", "False", "KubeletNotReady"}},
       false,
       "Node is not ready: AcceleratedHardwareReady=NotReporting\n\nReady=KubeletNotReady"},
      {{{"StorageReady", "", ""}}, false, "Node is not ready: StorageReady="},
  };
  for (const auto& c : cases) {
    auto line = JudgeNode(kube::Node{"n1", c.conditions}, c.includeOk);
    // Stops the test on a mismatch, so the dereferences below never touch an empty optional.
    ASSERT_EQ(line.has_value(), c.summary.has_value());
    if (!line) continue;
    EXPECT_EQ(line->Summary, *c.summary);
    EXPECT_EQ(line->IC2Status, c.status);
    // The ten characters cover the marker, the type, the bare node name and the space after it,
    // proving that no namespace or slash is put before the name.
    EXPECT_EQ(line->FormatForStdout().substr(0, 10), "> Node n1 ");
  }
}

// Pending is only a warning, while Lost is critical. A phase outside the known three, including an
// empty or differently cased one, is Unknown, unlike the pod rule, which calls such phases
// critical.
TEST(PvcRule, PhaseTable) {
  struct Case {
    std::string phase;
    bool includeOk;
    std::string want;
  } cases[] = {
      {"Pending", false, "> PVC ns/c is Warning. Claim is Pending"},
      {"Lost", false, "> PVC ns/c is Critical. Claim is Lost"},
      {"Bound", false, "-"},
      {"Bound", true, "> PVC ns/c is Ok. Claim is Bound"},
      {"bound", false, "> PVC ns/c is Unknown. Claim is bound"},
      {"", false, "> PVC ns/c is Unknown. Claim is "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Render(JudgePvc(kube::PersistentVolumeClaim{"c", c.phase}, "ns", c.includeOk)), c.want);
}

// Available and Bound are good, Released and Pending warn, Failed is critical and the rest is
// Unknown. The claim text depends on the claim's name: without one it reads "none" even if a
// namespace is given, whereas an empty namespace with a name prints as "/data".
TEST(PvRule, PhaseTableAndClaimText) {
  // Fills only the fields this rule is tested on. The message is empty unless given, which is why
  // most expected lines end in a space: the message is appended after "Claimed by ... ".
  auto volume = [](std::string phase, std::optional<kube::ClaimRef> claim, std::string message = "") {
    kube::PersistentVolume v;
    v.name = "pv1";
    v.phase = std::move(phase);
    v.claimRef = std::move(claim);
    v.message = std::move(message);
    return v;
  };
  struct Case {
    kube::PersistentVolume volume;
    bool includeOk;
    std::string want;
  } cases[] = {
      {volume("Available", std::nullopt), false, "-"},
      {volume("Available", std::nullopt), true, "> PV pv1 is Ok. Volume is Available. Claimed by none. "},
      {volume("Bound", kube::ClaimRef{"shop", "data"}), true,
       "> PV pv1 is Ok. Volume is Bound. Claimed by shop/data. "},
      {volume("Released", kube::ClaimRef{"shop", "data"}), false,
       "> PV pv1 is Warning. Volume is Released. Claimed by shop/data. "},
      {volume("Pending", kube::ClaimRef{"shop", ""}), false,
       "> PV pv1 is Warning. Volume is Pending. Claimed by none. "},
      {volume("Failed", kube::ClaimRef{"", "data"}, "disk gone"), false,
       "> PV pv1 is Critical. Volume is Failed. Claimed by /data. disk gone"},
      {volume("", std::nullopt), false, "> PV pv1 is Unknown. Volume is . Claimed by none. "},
      {volume("bound", std::nullopt), false, "> PV pv1 is Unknown. Volume is bound. Claimed by none. "},
  };
  // Volumes are not namespaced, so JudgePV takes no namespace and the line shows the bare name
  // pv1.
  for (const auto& c : cases) EXPECT_EQ(Render(JudgePV(c.volume, c.includeOk)), c.want);
}
