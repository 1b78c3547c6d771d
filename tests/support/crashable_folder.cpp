/*
 * Simulates a folder in memory whose files can lose what was never synced. Each node holds its
 * current bytes and modification time beside the copies last synced, and two name tables hold the
 * current names and the ones last made durable by SyncFolder. Writes, creations, renames and
 * removals change only the current side; Sync makes one node's data durable and SyncFolder makes
 * the names durable. Handles point at shared nodes, so an open file stays reachable after a rename
 * or removal. Crash drops the handles, rolls back what CrashKeeps does not keep and makes the
 * outcome the new synced state.
 */
#include "support/crashable_folder.h"

#include <cerrno>

#include "services/files/system_errors.h"

namespace tileswap::testing {

namespace {

using files::SystemCall;

// The error numbers the real system gives for these answers, from the
// program's own table, so the folder fails as the disk would.
int Failure(int errno_value, SystemCall call) {
  return files::ErrorNumberFor(errno_value, call);
}

}  // namespace

// Deep copy: the copy's nodes are new objects, so changes to one folder never show in the other,
// and the handle counter and clock `now` carry over unchanged.
CrashableFolder::CrashableFolder(const CrashableFolder& other)
    : FileSystem(), now(other.now), next_handle_(other.next_handle_) {
  // Each node is copied once, so a file named in both tables, or open,
  // stays one file in the copy.
  std::map<const Node*, std::shared_ptr<Node>> copies;
  auto copy_of = [&copies](const std::shared_ptr<Node>& node) {
    // operator[] makes an empty pointer the first time an original node is seen; later lookups of
    // that node return the copy already made.
    auto& copy = copies[node.get()];
    if (!copy) copy = std::make_shared<Node>(*node);
    return copy;
  };
  for (const auto& [name, node] : other.names_)
    names_[name] = copy_of(node);
  for (const auto& [name, node] : other.synced_names_)
    synced_names_[name] = copy_of(node);
  for (const auto& [handle, open] : other.handles_)
    handles_[handle] = OpenFile{copy_of(open.node), open.access};
}

// A file placed this way counts as synced in data, time and name, so a Crash before any change
// leaves it exactly as given.
void CrashableFolder::PutFile(const std::string& name, PagedBytes bytes, std::time_t modified,
                              bool read_only) {
  auto node = std::make_shared<Node>();
  node->read_only = read_only;
  node->bytes = node->synced_bytes = std::move(bytes);
  node->modified = node->synced_modified = modified;
  names_[name] = synced_names_[name] = std::move(node);
}

void CrashableFolder::PutDirectory(const std::string& name) {
  auto node = std::make_shared<Node>();
  node->directory = true;
  names_[name] = synced_names_[name] = std::move(node);
}

bool CrashableFolder::IsFile(const std::string& name) const {
  const auto found = names_.find(name);
  return found != names_.end() && !found->second->directory;
}

// at throws std::out_of_range for a name missing from the current table; a name found only in the
// synced table is not seen.
const PagedBytes& CrashableFolder::Bytes(const std::string& name) const {
  return names_.at(name)->bytes;
}

std::time_t CrashableFolder::Modified(const std::string& name) const {
  return names_.at(name)->modified;
}

std::vector<std::string> CrashableFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, node] : names_)
    names.push_back(name);
  return names;
}

void CrashableFolder::Crash(const CrashKeeps& keeps) {
  // Handles go first: after a crash nothing is open, and since next_handle_ is not reset, old
  // handle numbers meet EBADF.
  handles_.clear();
  // Without kept names, every creation, rename and removal since the last SyncFolder is undone.
  if (!keeps.unsynced_names) names_ = synced_names_;
  // Every node that either table still names, under the name that decides
  // whether its unsynced data survives: the current one if it has one.
  std::map<Node*, std::string> nodes;
  for (const auto& [name, node] : synced_names_)
    nodes[node.get()] = name;
  for (const auto& [name, node] : names_)
    nodes[node.get()] = name;
  // An empty unsynced_data keeps every node's unsynced bytes and time; otherwise it decides by
  // name. Example: a file renamed from A to B without a SyncFolder, with names kept, is asked
  // about as B. Nodes that neither table names are never visited.
  for (const auto& [node, name] : nodes) {
    if (keeps.unsynced_data && !keeps.unsynced_data(name)) {
      node->bytes = node->synced_bytes;
      node->modified = node->synced_modified;
    }
    // What the disk holds now is what it held at the stop.
    node->synced_bytes = node->bytes;
    node->synced_modified = node->modified;
  }
  // The synced table becomes the post-crash table, so a second Crash with nothing changed in
  // between gives the same folder.
  synced_names_ = names_;
}

// Gives nullptr for a handle never issued or already closed; the pointer lasts until that entry is
// erased.
CrashableFolder::OpenFile* CrashableFolder::Find(files::FileHandle file) {
  const auto found = handles_.find(file.value);
  return found == handles_.end() ? nullptr : &found->second;
}

files::FileHandle CrashableFolder::NewHandle(std::shared_ptr<Node> node,
                                             files::ChannelAccess access) {
  // Numbers only grow, so a closed handle is never given out again and stays invalid.
  const int handle = next_handle_++;
  handles_[handle] = OpenFile{std::move(node), access};
  return files::FileHandle{handle};
}

files::SystemResult<std::vector<std::string>> CrashableFolder::ListFolder() {
  return {Names(), 0};
}

files::EntryKind CrashableFolder::Probe(const std::string& name) {
  const auto found = names_.find(name);
  if (found == names_.end()) return files::EntryKind::Missing;
  return found->second->directory ? files::EntryKind::Other : files::EntryKind::OrdinaryFile;
}

files::SystemResult<files::FileHandle> CrashableFolder::OpenExisting(const std::string& name,
                                                                     files::ChannelAccess access) {
  const auto found = names_.find(name);
  if (found == names_.end()) return {std::nullopt, Failure(ENOENT, SystemCall::Open)};
  const Node& node = *found->second;
  if (node.directory) return {std::nullopt, Failure(EISDIR, SystemCall::Open)};
  // The read-only flag refuses only access that could write; opening it for reading still works.
  if (node.read_only && access != files::ChannelAccess::ReadOnly) {
    return {std::nullopt, Failure(EACCES, SystemCall::Open)};
  }
  return {NewHandle(found->second, access), 0};
}

files::SystemResult<files::FileHandle> CrashableFolder::CreateExclusive(const std::string& name) {
  if (names_.contains(name)) return {std::nullopt, Failure(EEXIST, SystemCall::Create)};
  auto node = std::make_shared<Node>();
  // A new file's data is not on the disk before its first sync.
  node->modified = node->synced_modified = now;
  // Only the current table gets the name, so a Crash that drops unsynced names loses the file
  // unless SyncFolder ran first.
  names_[name] = node;
  return {NewHandle(std::move(node), files::ChannelAccess::ReadWrite), 0};
}

files::SystemResult<std::size_t> CrashableFolder::ReadAt(files::FileHandle file,
                                                         std::span<std::byte> into,
                                                         std::int64_t offset) {
  OpenFile* open = Find(file);
  if (open == nullptr) return {std::nullopt, Failure(EBADF, SystemCall::Read)};
  if (open->access == files::ChannelAccess::WriteOnly) {
    return {std::nullopt, Failure(EBADF, SystemCall::Read)};
  }
  return {open->node->bytes.Read(static_cast<std::size_t>(offset), into), 0};
}

files::SystemResult<std::size_t> CrashableFolder::WriteAt(files::FileHandle file,
                                                          std::span<const std::byte> bytes,
                                                          std::int64_t offset) {
  OpenFile* open = Find(file);
  if (open == nullptr || open->access == files::ChannelAccess::ReadOnly) {
    return {std::nullopt, Failure(EBADF, SystemCall::Write)};
  }
  // An empty write succeeds with 0 and leaves the modification time alone.
  if (bytes.empty()) return {0, 0};
  open->node->bytes.Write(static_cast<std::size_t>(offset), bytes);
  // Every write stamps the folder's own clock `now`, which the test sets.
  open->node->modified = now;
  return {bytes.size(), 0};
}

files::SystemStatus CrashableFolder::SetModified(files::FileHandle file,
                                                 std::optional<std::time_t> when) {
  OpenFile* open = Find(file);
  if (open == nullptr) return {Failure(EBADF, SystemCall::SetModified)};
  open->node->modified = when.value_or(now);
  return {};
}

files::SystemStatus CrashableFolder::Sync(files::FileHandle file) {
  OpenFile* open = Find(file);
  if (open == nullptr) return {Failure(EBADF, SystemCall::Sync)};
  // Only this node's data and time become durable; a new or changed name does not until
  // SyncFolder.
  open->node->synced_bytes = open->node->bytes;
  open->node->synced_modified = open->node->modified;
  return {};
}

files::SystemStatus CrashableFolder::Close(files::FileHandle file) {
  // erase gives 1 only for an open handle, so closing the same handle twice fails with EBADF the
  // second time.
  return handles_.erase(file.value) == 1 ? files::SystemStatus{}
                                         : files::SystemStatus{Failure(EBADF, SystemCall::Close)};
}

files::SystemStatus CrashableFolder::Rename(const std::string& from, const std::string& to) {
  const auto found = names_.find(from);
  if (found == names_.end()) return {Failure(ENOENT, SystemCall::Rename)};
  // An existing target is never replaced; renaming a name to itself also fails here, since the
  // name is present.
  if (names_.contains(to)) return {Failure(EEXIST, SystemCall::Rename), true};
  // The node is taken before erase invalidates `found`; open handles keep reaching it.
  auto node = found->second;
  names_.erase(found);
  names_[to] = std::move(node);
  return {};
}

files::SystemStatus CrashableFolder::Remove(const std::string& name) {
  const auto found = names_.find(name);
  if (found == names_.end()) return {Failure(ENOENT, SystemCall::Remove)};
  if (found->second->directory) return {Failure(EISDIR, SystemCall::Remove)};
  // Handles still open keep the node alive, and the synced table may still name it until
  // SyncFolder.
  names_.erase(found);
  return {};
}

files::SystemStatus CrashableFolder::SyncFolder() {
  // Makes the current names durable but not the files' data.
  synced_names_ = names_;
  return {};
}

}  // namespace tileswap::testing
