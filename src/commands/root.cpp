/*
 * Builds the command tree and runs it on the process arguments. The root options are registered
 * with the addresses of shared option variables, so parsing leaves its results there for other
 * code to read. A run ends badly in one of two ways: a thrown support::Error, or a returned text
 * that is reported as a usage error.
 */
#include "commands/root.h"

#include <memory>
#include <optional>

#include "cli/command.h"
#include "cli/execute.h"
#include "commands/check.h"
#include "commands/end_run.h"
#include "commands/options.h"
#include "commands/version.h"
#include "support/error.h"

namespace commands {

std::unique_ptr<cli::Command> NewRootCmd() {
  const char* description = "Check utility for Icinga2 agents to inspect the state of a kubernetes cluster";
  auto rootCmd = std::make_unique<cli::Command>("orvasse", description, description);
  rootCmd->AddStringOption("kubeconfig", "k", "", "specific kubeconfig path", &OptKubeConfigPath);
  rootCmd->AddStringOption("context", "", "", "the kubeconfig context to use instead of its current context",
                           &OptKubeContext);
  rootCmd->AddStringOption("kubetoken", "t", "", "specific kubernetes service token path", &OptKubeTokenPath);
  rootCmd->AddStringOption("kubeapiurl", "H", "", "specific kubernetes API Server URL, only used with token auth",
                           &OptKubeApiUrl);
  rootCmd->AddBoolOption("verbose", "v", false, "verbose output", &Verbose);
  AddCheckCmd(*rootCmd);
  AddVersionCmd(*rootCmd);
  return rootCmd;
}

void Execute(const std::vector<std::string>& args) {
  auto rootCmd = NewRootCmd();
  // Declared outside the try block so that it can be tested after it. It stays empty when an Error
  // was caught, so at most one of the two error endings is called.
  std::optional<std::string> parseError;
  try {
    parseError = cli::Execute(*rootCmd, args);
  } catch (const support::Error& e) {
    EndRunWithError(e.what());
  }
  if (parseError) EndRunWithUsageError(*parseError);
}

}  // namespace commands
