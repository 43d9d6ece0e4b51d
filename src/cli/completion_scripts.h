#pragma once
// Shell scripts that complete a program's command line by asking the program itself
// ("<program> __complete <words>") and offering the candidates it prints.
#include <string>

namespace cli {

std::string BashCompletionScript(const std::string& program);
std::string ZshCompletionScript(const std::string& program);
std::string FishCompletionScript(const std::string& program);
std::string PowerShellCompletionScript(const std::string& program);

}  // namespace cli
