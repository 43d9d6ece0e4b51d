#include "commands/check.h"

#include <cstdlib>
#include <ctime>

#include "commands/check_pods.h"
#include "commands/check_volume_health.h"
#include "commands/kubeconfig.h"
#include "commands/root.h"
#include "common/check_data_container.h"
#include "support/output.h"
#include "support/printf.h"

namespace commands {

bool IncludeOK = false;
bool OutputJson = false;

namespace {

void PrepareCheckData(cli::Command&, const std::vector<std::string>&) {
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
  auto checkCmd = std::make_unique<cli::Command>(
      "check", "Execute checks against current cluster",
      "Execute checks against cluster including or excluding several namespaces");
  checkCmd->AddBoolOption("includeOk", "a", false, "include all results in message, including OK results",
                          &IncludeOK);
  checkCmd->AddBoolOption("outputJson", "j", false, "output json instead of icinga2 formatted message", &OutputJson);
  checkCmd->PersistentPreRun = PrepareCheckData;
  checkCmd->PersistentPostRun = RenderCheckData;

  // Every check, in the order help lists them.
  RegisterCheckPodsCmd(*checkCmd);
  RegisterCheckVolumeHealthCmd(*checkCmd);

  rootCmd.AddCommand(std::move(checkCmd));
}

}  // namespace commands
