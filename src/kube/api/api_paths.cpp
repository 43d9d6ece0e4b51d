/*
 * Builds the path, query and message name of list and get requests. Namespaces and names go into
 * the path unescaped, so both builders check them first and throw before a request exists.
 */
#include "kube/api/api_paths.h"

#include <vector>

#include "net/url_parts.h"
#include "support/error.h"
#include "support/go_quote.h"

namespace kube {
namespace {

// Go's IsValidPathSegmentName, with its messages in Go's %v form of a string list.
std::string PathSegmentProblems(const std::string& name) {
  if (name == "." || name == "..") return "[may not be '" + name + "']";
  std::vector<std::string> problems;
  if (name.find('/') != std::string::npos) problems.push_back("may not contain '/'");
  if (name.find('%') != std::string::npos) problems.push_back("may not contain '%'");
  // Callers take the empty string to mean the name is acceptable; an empty name gets this answer
  // too.
  if (problems.empty()) return "";
  return support::GoList(problems);
}

std::string QualifiedResource(const ResourceType& type) {
  std::string out = type.resource;
  // "pods" stays as it is, while "deployments" becomes "deployments.apps".
  if (*type.group != '\0') out += std::string(".") + type.group;
  return out;
}

}  // namespace

ApiRequest ListRequest(const ResourceType& type, const std::string& ns, const std::string& labelSelector) {
  // An empty ns passes this check and then adds no namespace segment.
  if (auto problems = PathSegmentProblems(ns); !problems.empty())
    throw support::Error("invalid namespace " + support::GoQuote(ns) + ": " + problems);
  std::string path = type.apiPath;
  if (!ns.empty()) path += "/namespaces/" + ns;
  path += std::string("/") + type.resource;
  std::string query = labelSelector.empty() ? "" : "labelSelector=" + net::EscapeQueryComponent(labelSelector);
  return {path, query, QualifiedResource(type)};
}

ApiRequest GetRequest(const ResourceType& type, const std::string& name) {
  // PathSegmentProblems accepts an empty name, which would leave the path of the collection with a
  // trailing slash.
  if (name.empty()) throw support::Error("resource name may not be empty");
  if (auto problems = PathSegmentProblems(name); !problems.empty())
    throw support::Error("invalid resource name " + support::GoQuote(name) + ": " + problems);
  std::string path = std::string(type.apiPath) + "/" + type.resource + "/" + name;
  return {path, "", QualifiedResource(type) + " " + name};
}

}  // namespace kube
