#pragma once
// The commands the parser adds on its own: help, completion and the hidden completion requests.

namespace cli {

class Command;

// Adds them under root, once, when root has subcommands of its own.
void AddBuiltinCommands(Command& root);

}  // namespace cli
