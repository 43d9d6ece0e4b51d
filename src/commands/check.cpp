/*
 * Builds the check command and puts a shared step before and after whichever check runs. The
 * options bound in AddCheckCmd fill variables that PrepareCheckData validates and turns into
 * common::CheckData, with its client and namespace filter. The chosen check works on that
 * container, and RenderCheckData finally prints its report as JSON or as plugin text. The checks
 * depend on this order, because the client they list objects with is put in place by the first
 * step.
 */
#include "commands/check.h"

#include <algorithm>

#include "cli/command.h"
#include "commands/check_daemonsets.h"
#include "commands/check_deployments.h"
#include "commands/check_ingresses.h"
#include "commands/check_jobs.h"
#include "commands/check_nodes.h"
#include "commands/check_pods.h"
#include "commands/check_pvcs.h"
#include "commands/check_pvs.h"
#include "commands/check_replicasets.h"
#include "commands/check_statefulsets.h"
#include "commands/check_velero_backups.h"
#include "commands/check_velero_schedules.h"
#include "commands/check_volume_health.h"
#include "commands/end_run.h"
#include "commands/kubeconfig.h"
#include "commands/options.h"
#include "commands/run_deadline.h"
#include "common/check_data_container.h"
#include "icinga2/report.h"
#include "kube/api/client.h"
#include "kube/config/config.h"
#include "support/go_quote.h"
#include "support/output.h"
#include "support/printf.h"
#include "support/shell_pattern.h"

namespace commands {
namespace {

// Options of check that a check cannot honour: refused rather than silently ignored.
struct InapplicableOption {
  // Compared with the name of the command that runs, so it must be spelled exactly as the check is
  // registered.
  const char* check;
  const char* option;
  const char* reason;
};
// An option listed here must be known to the check, its own or inherited, because
// RefuseInapplicableOptions uses the result of FindOption without testing it for null.
constexpr InapplicableOption kInapplicableOptions[] = {
    {"nodes", "namespace", "nodes are not namespaced"},
    {"nodes", "excludeNamespace", "nodes are not namespaced"},
    {"volumehealth", "selector", "its volumes are found through their attachments to the node, not by label"},
};

// The test is on changed, not on the value, so even an option given with its default value is
// refused.
void RefuseInapplicableOptions(const cli::Command& command) {
  for (const auto& [check, option, reason] : kInapplicableOptions)
    if (command.Name() == check && command.FindOption(option)->changed)
      throw cli::UsageError(support::Sprintf("flag \"--%s\" does not apply to %s: %s", option, check, reason));
}

// The names given, in order, each once; an empty item names no namespace.
std::vector<std::string> DistinctNames(const std::vector<std::string>& names) {
  // A linear search keeps the order of first appearance, which a set would lose: "b,a,b," gives
  // "b", "a". Order counts because the namespaces are checked in the order given.
  std::vector<std::string> distinct;
  for (const auto& name : names)
    if (!name.empty() && std::find(distinct.begin(), distinct.end(), name) == distinct.end()) distinct.push_back(name);
  return distinct;
}

void RefuseBadPatterns(const std::vector<std::string>& patterns) {
  // Matching against an empty text serves only to have the pattern parsed: an empty result means
  // bad syntax, not that the text failed to match. A bad pattern thus ends the run before the
  // cluster is contacted.
  for (const auto& pattern : patterns)
    if (!support::MatchShellPattern(pattern, ""))
      throw cli::UsageError(
          support::Sprintf("invalid argument %s for \"--excludeNamespace\" flag: syntax error in pattern",
                           support::GoQuote(pattern).c_str()));
}

void PrepareCheckData(cli::Command& command, const std::vector<std::string>&) {
  // The refusals come before the deadline and the connection, so a wrong call fails without any
  // request.
  RefuseInapplicableOptions(command);
  RefuseBadPatterns(ExcludedNamespaces);
  if (RunTimeoutSeconds < 0)
    EndRunWithError(support::Sprintf("invalid value %lld for --timeout: must be 0 (no limit) or more seconds",
                                     static_cast<long long>(RunTimeoutSeconds)));
  // Started before GetKubeConfig, so that the time spent on configuration and connection counts
  // against the limit too.
  StartRunDeadline(RunTimeoutSeconds);
  if (Verbose) support::WriteStdout("Preparing check data ...\n");
  auto [config, client] = GetKubeConfig();
  // The selector has to be set before the next statement, which moves the client into the
  // container and leaves this pointer empty.
  client->SetLabelSelector(LabelSelector);
  common::CheckData = common::NewCheckDataStruct(std::move(client), std::move(config));
  common::CheckData->IncludeOk = IncludeOK;
  // An empty list in only means that no namespace was named, including the case where just empty
  // items were given. The exclusion patterns are passed on as they came.
  common::CheckData->Namespaces = {.only = DistinctNames(Namespaces), .excluded = ExcludedNamespaces};
  common::CheckData->LabelSelector = LabelSelector;
}

void RenderCheckData(cli::Command&, const std::vector<std::string>&) {
  ClaimRunOutput();
  if (Verbose) support::WriteStdout("converting check data for stdout ...\n");
  icinga2::Report& report = common::CheckData->GetReport();
  // Both output forms come after this call, so they work from updated statistics.
  report.UpdateStatistics();
  if (OutputJson) {
    std::string document;
    // The document is built completely before anything of it is written, so a failure in
    // formatting cannot leave half a JSON document on stdout.
    try {
      document = report.FormatJson(Perfdata);
    } catch (const std::exception& e) {
      EndRunWithLogLine(e.what());
    }
    support::WriteStdout(document + "\n");
    return;
  }
  // Only this path hands the report's status on to end the run; the JSON path above returns
  // normally.
  EndRunWithReport(report.FormatForStdout(Perfdata), report.IC2Status);
}

}  // namespace

void AddCheckCmd(cli::Command& rootCmd) {
  auto checkCmd =
      std::make_unique<cli::Command>("check", "Execute checks against current cluster",
                                     "Execute checks against cluster including or excluding several namespaces");
  checkCmd->AddBoolOption("includeOk", "a", false, "include all results in message, including OK results", &IncludeOK);
  checkCmd->AddBoolOption("outputJson", "j", false, "output json instead of icinga2 formatted message", &OutputJson);
  checkCmd->AddStringListOption("namespace", "n",
                                "check only these namespaces, in this order (repeatable, comma-separated); the "
                                "namespace list is then not read",
                                &Namespaces);
  checkCmd->AddStringListOption("excludeNamespace", "",
                                "skip namespaces whose whole name matches this shell pattern, e.g. 'kube-*' "
                                "(repeatable)",
                                &ExcludedNamespaces);
  checkCmd->AddStringOption("selector", "l", "",
                            "label selector sent with each list of checked objects, e.g. 'app=web,tier!=db'",
                            &LabelSelector);
  checkCmd->AddBoolOption("perfdata", "", false, "append performance data for graphs", &Perfdata);
  checkCmd->AddIntOption("timeout", "", 0, "the time limit in seconds for the whole check, 0 for none",
                         &RunTimeoutSeconds);
  // Set once on the parent instead of on each check. The command they receive is the check that
  // runs, which is why PrepareCheckData can compare its name with "nodes".
  checkCmd->PersistentPreRun = PrepareCheckData;
  checkCmd->PersistentPostRun = RenderCheckData;

  // Every check; help lists them by name.
  RegisterCheckDaemonSetsCmd(*checkCmd);
  RegisterCheckDeploymentsCmd(*checkCmd);
  RegisterCheckIngressesCmd(*checkCmd);
  RegisterCheckJobsCmd(*checkCmd);
  RegisterCheckNodesCmd(*checkCmd);
  RegisterCheckPodsCmd(*checkCmd);
  RegisterCheckPvcsCmd(*checkCmd);
  RegisterCheckPVsCmd(*checkCmd);
  RegisterCheckReplicaSetsCmd(*checkCmd);
  RegisterCheckStatefulSetsCmd(*checkCmd);
  RegisterCheckVeleroBackupsCmd(*checkCmd);
  RegisterCheckVeleroSchedulesCmd(*checkCmd);
  RegisterCheckVolumeHealthCmd(*checkCmd);

  // This must stay last: the move empties checkCmd, which the registrations above dereference.
  rootCmd.AddCommand(std::move(checkCmd));
}

}  // namespace commands
