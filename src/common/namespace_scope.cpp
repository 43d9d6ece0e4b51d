/*
 * Decides by name whether a namespace, or a volume claimed in one, belongs to the run.
 */
#include "common/namespace_scope.h"

#include <algorithm>

#include "support/shell_pattern.h"

namespace common {

bool NamespaceScope::Excludes(const std::string& ns) const {
  return std::any_of(excluded.begin(), excluded.end(), [&](const std::string& pattern) {
    // A pattern that yields no match result counts as not matching, so it excludes nothing.
    return support::MatchShellPattern(pattern, ns).value_or(false);
  });
}

bool NamespaceScope::IncludesClaimIn(const std::string& ns) const {
  if (!only.empty() && std::find(only.begin(), only.end(), ns) == only.end()) return false;
  // An empty name skips the patterns, so "*" does not drop unclaimed volumes.
  return ns.empty() || !Excludes(ns);
}

}  // namespace common
