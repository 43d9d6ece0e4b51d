#include "commands/check.h"

#include <cstdlib>
#include <ctime>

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
#include "commands/root.h"
#include "commands/run_deadline.h"
#include "common/check_data_container.h"
#include "icinga2/report.h"
#include "kube/api/client.h"
#include "kube/config/config.h"
#include "support/output.h"
#include "support/printf.h"

namespace commands {

bool IncludeOK = false;
bool OutputJson = false;

namespace {

void PrepareCheckData(cli::Command&, const std::vector<std::string>&) {
  if (runTimeoutSeconds < 0)
    EndRunWithError(support::Sprintf("invalid value %lld for --timeout: must be 0 (no limit) or more seconds",
                                     static_cast<long long>(runTimeoutSeconds)));
  StartRunDeadline(runTimeoutSeconds);
  if (Verbose) support::WriteStdout("Preparing check data ...\n");
  auto [config, client] = GetKubeConfig();
  common::CheckData = common::NewCheckDataStruct(std::move(client), std::move(config));
  common::CheckData->IncludeOk = IncludeOK;
}

// A failed JSON rendering is logged as the Go log package does: date, time, message.
[[noreturn]] void EndRunWithLogLine(const std::string& message) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
  support::WriteStderr(support::Sprintf("%s %s\n", stamp, message.c_str()));
  std::exit(1);
}

void RenderCheckData(cli::Command&, const std::vector<std::string>&) {
  ClaimRunOutput();
  if (Verbose) support::WriteStdout("converting check data for stdout ...\n");
  icinga2::Report& report = common::CheckData->GetReport();
  report.UpdateStatistics();
  if (OutputJson) {
    std::string document;
    try {
      document = report.FormatJson();
    } catch (const std::exception& e) {
      EndRunWithLogLine(e.what());
    }
    support::WriteStdout(document + "\n");
    return;
  }
  support::WriteStdout(report.FormatForStdout());
  std::exit(static_cast<int>(report.IC2Status));
}

}  // namespace

void AddCheckCmd(cli::Command& rootCmd) {
  auto checkCmd =
      std::make_unique<cli::Command>("check", "Execute checks against current cluster",
                                     "Execute checks against cluster including or excluding several namespaces");
  checkCmd->AddBoolOption("includeOk", "a", false, "include all results in message, including OK results", &IncludeOK);
  checkCmd->AddBoolOption("outputJson", "j", false, "output json instead of icinga2 formatted message", &OutputJson);
  checkCmd->AddIntOption("timeout", "", 0, "the time limit in seconds for the whole check, 0 for none",
                         &runTimeoutSeconds);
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

  rootCmd.AddCommand(std::move(checkCmd));
}

}  // namespace commands
