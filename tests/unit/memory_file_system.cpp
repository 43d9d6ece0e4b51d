/*
 * Keeps a file tree as a flat map from absolute path to node and answers file-system queries from
 * it. The adders go through Put, which also creates the parent folders. Each query first logs
 * itself in asked_, then has Resolve follow the links, except that errors and figures set in
 * advance for a path are returned without looking at the tree.
 */
#include "memory_file_system.h"

#include <cerrno>

#include "support/error.h"
#include "support/os_error.h"

namespace testing_files {
namespace {

// "/a/b" gives "/a". Both "/a" and a name without a slash give "/", so a loop that climbs with
// this function always ends there.
std::string Parent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// The loop bound of the kernel's own link walk.
constexpr int kMaxLinks = 40;

}  // namespace

void MemoryFileSystem::Put(const std::string& path, Node node) {
  // For "/a/b/c" this adds "/a/b" and then "/a". try_emplace leaves an existing node alone, so a
  // parent already added as a link stays one. The root is not stored.
  for (std::string folder = Parent(path); folder != "/"; folder = Parent(folder))
    nodes_.try_emplace(folder, Node{Kind::Directory, ""});
  nodes_[path] = std::move(node);
}

void MemoryFileSystem::AddFile(const std::string& path, const std::string& content) {
  Put(path, {Kind::File, content});
}
void MemoryFileSystem::AddDirectory(const std::string& path) { Put(path, {Kind::Directory, ""}); }
void MemoryFileSystem::AddFifo(const std::string& path) { Put(path, {Kind::Fifo, ""}); }
void MemoryFileSystem::AddLink(const std::string& path, const std::string& target) { Put(path, {Kind::Link, target}); }
void MemoryFileSystem::FailStat(const std::string& path, int error) { statErrors_[path] = error; }
void MemoryFileSystem::SetFileSystemStats(const std::string& path, const support::FileSystemStats& stats, int error) {
  statfs_[path] = {stats, error};
}

// Walks the path one component at a time, moving it from rest to done. With "/a/l" a link to "b",
// "/a/l/f" becomes "/a/b/f" and the walk starts again from the root, since the target may itself
// lead through links.
const MemoryFileSystem::Node* MemoryFileSystem::Resolve(const std::string& path, std::string* resolved) const {
  static const Node root{Kind::Directory, ""};
  std::string done;  // the resolved part, "" for the root
  std::string rest = path;
  // Only followed links count towards the bound, not plain components. A cycle therefore ends as
  // nullptr, which the queries report like a missing path.
  for (int links = 0; links <= kMaxLinks;) {
    if (rest.empty() || rest == "/") {
      if (resolved != nullptr) *resolved = done.empty() ? "/" : done;
      if (done.empty()) return &root;
      auto found = nodes_.find(done);
      return found == nodes_.end() ? nullptr : &found->second;
    }
    // Searching from 1 skips the leading slash: "/a/b" splits into "/a" and "/b".
    size_t end = rest.find('/', 1);
    std::string next = done + rest.substr(0, end);
    rest = end == std::string::npos ? "" : rest.substr(end);
    auto found = nodes_.find(next);
    if (found == nodes_.end()) return nullptr;
    if (found->second.kind == Kind::Link) {
      const std::string& target = found->second.content;
      rest = (target.starts_with("/") ? target : Parent(next) + "/" + target) + rest;
      done.clear();
      ++links;
    } else {
      // Only a folder can have something below it; a path through a file or FIFO leads nowhere.
      if (!rest.empty() && found->second.kind != Kind::Directory) return nullptr;
      done = next;
    }
  }
  return nullptr;
}

std::vector<support::DirectoryEntry> MemoryFileSystem::ListDirectory(const std::string& path) const {
  asked_.push_back("list " + path);
  std::string folder;
  const Node* node = Resolve(path, &folder);
  if (node == nullptr || node->kind != Kind::Directory) return {};
  // Uses the resolved folder, because children are stored under their real path and not under a
  // link to it. The closing slash keeps "/ab" out of the listing of "/a".
  const std::string prefix = folder == "/" ? "/" : folder + "/";
  std::vector<support::DirectoryEntry> entries;  // the map keeps them in byte order
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end() && it->first.starts_with(prefix); ++it) {
    std::string name = it->first.substr(prefix.size());
    // Keeps direct children only: under "/a/", "b" is listed and "b/c" is not. A link to a folder
    // is not reported as a directory.
    if (name.find('/') == std::string::npos) entries.push_back({name, it->second.kind == Kind::Directory});
  }
  return entries;
}

support::PathStatus MemoryFileSystem::Stat(const std::string& path) const {
  asked_.push_back("stat " + path);
  // Looked up by the path as asked, before links are followed, so the same node reached by another
  // path is unaffected.
  if (auto error = statErrors_.find(path); error != statErrors_.end()) return {.error = error->second};
  const Node* node = Resolve(path);
  if (node == nullptr) return {.error = ENOENT};
  return {.isDirectory = node->kind == Kind::Directory};
}

std::optional<std::string> MemoryFileSystem::ReadRegularFile(const std::string& path) const {
  asked_.push_back("read " + path);
  const Node* node = Resolve(path);
  if (node == nullptr || node->kind != Kind::File) return std::nullopt;
  return node->content;
}

std::string MemoryFileSystem::ReadWholeFile(const std::string& path) const {
  asked_.push_back("read " + path);
  const Node* node = Resolve(path);
  if (node == nullptr) throw support::Error(support::PathErrorText("open", path, ENOENT));
  if (node->kind == Kind::Directory) throw support::Error(support::PathErrorText("read", path, EISDIR));
  if (node->kind == Kind::Fifo) throw support::Error("read " + path + ": i/o timeout");  // nobody writes to it
  return node->content;
}

int MemoryFileSystem::StatFileSystem(const std::string& path, support::FileSystemStats& stats) const {
  asked_.push_back("statfs " + path);
  if (auto set = statfs_.find(path); set != statfs_.end()) {
    stats = set->second.stats;
    return set->second.error;
  }
  stats = {};
  return Resolve(path) == nullptr ? ENOENT : 0;
}

}  // namespace testing_files
