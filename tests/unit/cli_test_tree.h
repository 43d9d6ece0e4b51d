#pragma once
// A small command tree for the parser's tests:
//   tool  --config/-c string, --verbose/-v bool, pre-run           (options inherited by all)
//   tool info                                                      (runs)
//   tool group  --all/-a bool, --json/-j bool, pre- and post-run   (no action)
//   tool group leaf  --limit int (21), --node string (required), --path string, --zone string (required)
//   tool group plain                                               (runs)
// Every step appends to log: "root-pre info", "pre leaf", "run leaf a,b" (with its arguments), "post leaf".
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/execute.h"

struct CliTestTree {
  std::string config;
  bool verbose = false;
  bool all = false;
  bool json = false;
  int64_t limit = 0;
  std::string node, path, zone;
  std::vector<std::string> log;
  std::string out, err;  // what Execute wrote
  std::unique_ptr<cli::Command> root;

  CliTestTree() {
    auto step = [this](std::string what) {
      return [this, what](cli::Command& command, const std::vector<std::string>& args) {
        std::string joined;
        if (what == "run")
          for (const auto& arg : args) joined += (joined.empty() ? " " : ",") + arg;
        log.push_back(what + " " + command.Name() + joined);
      };
    };
    root = std::make_unique<cli::Command>("tool", "A tool for tests");
    root->AddStringOption("config", "c", "", "config file", &config);
    root->AddBoolOption("verbose", "v", false, "verbose output", &verbose);
    root->PersistentPreRun = step("root-pre");

    auto& info = root->AddCommand(std::make_unique<cli::Command>("info", "Show information"));
    info.Run = step("run");

    auto& group = root->AddCommand(std::make_unique<cli::Command>("group", "Group of leaves", "Group of leaves, long"));
    group.AddBoolOption("all", "a", false, "all of them", &all);
    group.AddBoolOption("json", "j", false, "json output", &json);
    group.PersistentPreRun = step("pre");
    group.PersistentPostRun = step("post");

    auto& leaf = group.AddCommand(std::make_unique<cli::Command>("leaf", "Leaf with a limit"));
    leaf.AddIntOption("limit", "", 21, "the limit", &limit);
    leaf.AddStringOption("node", "", "", "the node", &node);
    leaf.AddStringOption("path", "", "/var/lib/x", "the path", &path);
    leaf.AddStringOption("zone", "", "", "the zone", &zone);
    leaf.MarkOptionRequired("node");
    leaf.MarkOptionRequired("zone");
    leaf.Run = step("run");

    auto& plain = group.AddCommand(std::make_unique<cli::Command>("plain", "Leaf without options"));
    plain.Run = step("run");
  }

  std::optional<std::string> Execute(const std::vector<std::string>& args) {
    return cli::Execute(
        *root, args, {[this](std::string_view text) { out += text; }, [this](std::string_view text) { err += text; }});
  }

  cli::Command& Find(const std::vector<std::string>& path) {
    cli::Command* command = root.get();
    for (const auto& name : path) command = command->FindChild(name);
    return *command;
  }
};
