#pragma once
// Which namespaces a run looks at: only the ones named (--namespace), less the ones a
// pattern leaves out (--excludeNamespace).
#include <string>
#include <vector>

namespace common {

struct NamespaceScope {
  std::vector<std::string> only;      // in the order given, each once; empty: every namespace
  std::vector<std::string> excluded;  // well-formed shell patterns against the whole name

  bool Excludes(const std::string& ns) const;
  // Whether a volume claimed in ns is looked at; an unclaimed volume (empty ns) only
  // when no namespace was named.
  bool IncludesClaimIn(const std::string& ns) const;
};

}  // namespace common
