#pragma once
// Kubernetes RBAC as the API server evaluates it, for the tests that prove the shipped roles
// minimal and sufficient: the rules of a Role or ClusterRole read from a manifest file, the
// attributes the API server reads from a request's path, and whether a rule allows them.
#include <string>
#include <vector>

namespace e2e {

struct PolicyRule {
  std::vector<std::string> apiGroups, resources, verbs, resourceNames, nonResourceURLs;
};

struct Role {
  std::string kind;  // "Role" or "ClusterRole"
  std::string name;
  std::string ns;  // a Role's namespace
  std::vector<PolicyRule> rules;
};

// The Role or ClusterRole named name among the YAML documents of a manifest file; throws when
// there is none or its rules are malformed.
Role ReadRole(const std::string& manifestPath, const std::string& kind, const std::string& name);

struct RequestAttributes {
  bool resourceRequest = false;
  std::string verb;  // as RBAC names it: get, list, watch, create, ...
  std::string apiGroup, ns, resource, subresource, name;
  std::string path;
};

// What the API server's request-info reader makes of a request: /api/v1/... and
// /apis/<group>/<version>/... with at least a resource are resource requests, anything else
// (/version, /api, /apis/<group>/<version>) a non-resource request.
RequestAttributes AttributesOf(const std::string& method, const std::string& path, const std::string& query);

// One rule, as the RBAC authorizer matches it: groups, resources (with subresources and "*"),
// verbs and resource names, or non-resource URLs (exact, or a prefix ending in "*").
bool RuleAllows(const PolicyRule& rule, const RequestAttributes& request);
// Any rule of the role; a Role's rules apply only in its namespace.
bool RoleAllows(const Role& role, const RequestAttributes& request);
// The default ClusterRole system:discovery, which every authenticated user holds.
bool DiscoveryAllows(const RequestAttributes& request);

}  // namespace e2e
