/*
 * Decides whether a role permits a request. ReadRole loads the rules from a manifest and
 * AttributesOf turns method, path and query into verb, group, namespace, resource and name.
 * RoleAllows then tries the rules one by one through RuleAllows, and DiscoveryAllows does the same
 * with a fixed rule.
 */
#include "rbac_rules.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <stdexcept>

namespace e2e {
namespace {

std::vector<std::string> Strings(const YAML::Node& list, const std::string& where) {
  std::vector<std::string> out;
  // An absent list counts as empty, since a rule names only the fields it needs.
  if (!list) return out;
  if (!list.IsSequence()) throw std::runtime_error(where + " is no list");
  for (const auto& item : list) out.push_back(item.as<std::string>());
  return out;
}

bool Has(const std::vector<std::string>& values, const std::string& value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

bool MatchesOrAll(const std::vector<std::string>& values, const std::string& value) {
  return Has(values, "*") || Has(values, value);
}

std::vector<std::string> PathParts(const std::string& path) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at < path.size()) {
    size_t end = std::min(path.find('/', at), path.size());
    // Empty segments are dropped, so leading, doubled and trailing slashes make no difference.
    if (end > at) parts.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

std::string VerbOfMethod(const std::string& method) {
  if (method == "POST") return "create";
  if (method == "GET" || method == "HEAD") return "get";
  if (method == "PUT") return "update";
  if (method == "PATCH") return "patch";
  if (method == "DELETE") return "delete";
  // An unknown method has an empty verb, which a rule with the verb "*" still matches.
  return "";
}

}  // namespace

Role ReadRole(const std::string& manifestPath, const std::string& kind, const std::string& name) {
  for (const YAML::Node& document : YAML::LoadAllFromFile(manifestPath)) {
    // The empty default lets documents without a kind be passed over instead of throwing.
    if (!document || document["kind"].as<std::string>("") != kind) continue;
    if (document["metadata"]["name"].as<std::string>("") != name) continue;
    Role role{kind, name, document["metadata"]["namespace"].as<std::string>(""), {}};
    for (const auto& rule : document["rules"]) {
      role.rules.push_back({Strings(rule["apiGroups"], "apiGroups"), Strings(rule["resources"], "resources"),
                            Strings(rule["verbs"], "verbs"), Strings(rule["resourceNames"], "resourceNames"),
                            Strings(rule["nonResourceURLs"], "nonResourceURLs")});
    }
    return role;
  }
  throw std::runtime_error(manifestPath + " holds no " + kind + " " + name);
}

// For example, GET /apis/apps/v1/namespaces/shop/deployments gives group apps, namespace shop,
// resource deployments and, as no name follows, the verb list.
RequestAttributes AttributesOf(const std::string& method, const std::string& path, const std::string& query) {
  RequestAttributes request;
  request.path = path;
  request.verb = VerbOfMethod(method);
  std::vector<std::string> parts = PathParts(path);
  if (parts.size() < 3 || (parts[0] != "api" && parts[0] != "apis")) return request;
  parts.erase(parts.begin());
  if (path.starts_with("/apis/")) {
    // With the prefix gone, group, version and resource must remain; /apis/apps/v1 has two parts
    // left and stays a non-resource request.
    if (parts.size() < 3) return request;
    request.apiGroup = parts[0];
    parts.erase(parts.begin());
  }
  request.resourceRequest = true;
  parts.erase(parts.begin());  // the version
  // /api/v1/namespaces/shop keeps "namespaces" as its resource and shop as both namespace and
  // name. With /pods behind it, the first two parts are cut and pods becomes the resource.
  if (parts[0] == "namespaces" && parts.size() > 1) {
    request.ns = parts[1];
    // A namespace's own subresources stay with the namespace.
    if (parts.size() > 2 && parts[2] != "status" && parts[2] != "finalize")
      parts.erase(parts.begin(), parts.begin() + 2);
  }
  request.resource = parts[0];
  if (parts.size() >= 2) request.name = parts[1];
  if (parts.size() >= 3) request.subresource = parts[2];
  // RBAC has separate verbs for reading a collection, so a get without a name becomes watch or
  // list, depending on the query.
  if (request.name.empty() && request.verb == "get")
    request.verb =
        query.find("watch=true") != std::string::npos || query.find("watch=1") != std::string::npos ? "watch" : "list";
  return request;
}

bool RuleAllows(const PolicyRule& rule, const RequestAttributes& request) {
  if (!MatchesOrAll(rule.verbs, request.verb)) return false;
  if (!request.resourceRequest) {
    return std::any_of(rule.nonResourceURLs.begin(), rule.nonResourceURLs.end(), [&](const std::string& url) {
      return url == "*" || url == request.path ||
             (url.ends_with("*") && request.path.starts_with(url.substr(0, url.size() - 1)));
    });
  }
  if (!MatchesOrAll(rule.apiGroups, request.apiGroup)) return false;
  std::string combined = request.subresource.empty() ? request.resource : request.resource + "/" + request.subresource;
  bool resource = std::any_of(rule.resources.begin(), rule.resources.end(), [&](const std::string& r) {
    return r == "*" || r == combined || (!request.subresource.empty() && r == "*/" + request.subresource);
  });
  // A rule limited to resource names does not cover a list, whose name is empty.
  return resource && (rule.resourceNames.empty() || Has(rule.resourceNames, request.name));
}

bool RoleAllows(const Role& role, const RequestAttributes& request) {
  // A Role grants nothing outside its own namespace, so cluster-wide lists, whose ns is empty, and
  // non-resource URLs need a ClusterRole.
  if (role.kind == "Role" && (!request.resourceRequest || request.ns != role.ns)) return false;
  return std::any_of(role.rules.begin(), role.rules.end(),
                     [&](const PolicyRule& rule) { return RuleAllows(rule, request); });
}

// The rule names no API groups or resources, so resource requests are refused even when their verb
// is get.
bool DiscoveryAllows(const RequestAttributes& request) {
  // As in kube-apiserver's bootstrap policy.
  static const PolicyRule discovery{.verbs = {"get"},
                                    .nonResourceURLs = {"/api", "/api/*", "/apis", "/apis/*", "/healthz", "/livez",
                                                        "/openapi", "/openapi/*", "/readyz", "/version", "/version/"}};
  return RuleAllows(discovery, request);
}

}  // namespace e2e
