/*
 * Holds a folder in memory where each file or directory is a shared Node. A Node carries its
 * current bytes and time alongside those of its last Sync. names_ maps names to nodes as they are
 * now, and synced_names_ as they were at the last SyncFolder. Handles point at nodes rather than
 * names, so renames and removes leave open handles working, and Crash rewinds whatever CrashKeeps
 * drops. Claims on the folder and on files are recorded by the handle that holds them and end when
 * that handle closes or at a crash. The optional `room` shrinks as writes grow files.
 */
#include "support/memory_folder.h"

#include <algorithm>
#include <cctype>

#include "services/fatal/run_end.h"

namespace tileswap::testing {

namespace {

using files::Result;
using files::Status;
using files::SystemCall;
using files::SystemError;

// The answers of the real file systems, by the numbers they translate to.
constexpr int kNotFound = error::kFileNotFound;     // no such entry
constexpr int kRefused = error::kAccessDenied;      // a folder, a read-only file, a taken name
constexpr int kBadHandle = error::kInvalidRequest;  // not open, or not open for that
constexpr int kFull = error::kDiskFull;             // no room for any byte of a write

}  // namespace

MemoryFolder::MemoryFolder(const MemoryFolder& other)
    : FileSystem(),
      now(other.now),
      room(other.room),
      cannot_lock(other.cannot_lock),
      claim_(other.claim_),
      next_handle_(other.next_handle_) {
  // Each node is copied once, so a file named in both tables, or open,
  // stays one file in the copy.
  std::map<const Node*, std::shared_ptr<Node>> copies;
  // Copies are cached by the original node's address. Copying a Node copies both its current and
  // synced state, so unsynced changes carry into the copy as well.
  auto copy_of = [&copies](const std::shared_ptr<Node>& node) {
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
  // A claim's handle is open on its file, which is copied by now.
  for (const auto& [node, handle] : other.file_claims_)
    file_claims_[copies.at(node).get()] = handle;
}

// Current and synced state are set equal, and the same node goes into both tables. The file
// therefore counts as synced and survives even PowerLost. An existing name is replaced.
void MemoryFolder::PutFile(const std::string& name, PagedBytes bytes, std::time_t modified,
                           bool read_only) {
  auto node = std::make_shared<Node>();
  node->read_only = read_only;
  node->bytes = node->synced_bytes = std::move(bytes);
  node->modified = node->synced_modified = modified;
  names_[name] = synced_names_[name] = std::move(node);
}

void MemoryFolder::PutDirectory(const std::string& name) {
  auto node = std::make_shared<Node>();
  node->directory = true;
  names_[name] = synced_names_[name] = std::move(node);
}

// Looks up the exact spelling even on a case-blind folder, as Has, Synced, Bytes, Modified and
// FileClaimed also do.
bool MemoryFolder::IsFile(const std::string& name) const {
  const auto found = names_.find(name);
  return found != names_.end() && !found->second->directory;
}

bool MemoryFolder::Synced(const std::string& name) const {
  const Node& node = *names_.at(name);
  // Compares only this file's data and time; whether its name is on the disk is held separately in
  // synced_names_.
  return node.bytes == node.synced_bytes && node.modified == node.synced_modified;
}

const PagedBytes& MemoryFolder::Bytes(const std::string& name) const {
  return names_.at(name)->bytes;
}

std::time_t MemoryFolder::Modified(const std::string& name) const {
  return names_.at(name)->modified;
}

std::vector<std::string> MemoryFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, node] : names_)
    names.push_back(name);
  return names;
}

void MemoryFolder::Crash(const CrashKeeps& keeps) {
  handles_.clear();
  claim_.reset();
  file_claims_.clear();
  // When unsynced names are dropped, files created since the last SyncFolder leave both tables
  // here, and removed or renamed ones return under their synced names.
  if (!keeps.unsynced_names) names_ = synced_names_;
  // Every node that either table still names, under the name that decides
  // whether its unsynced data survives: the current one if it has one.
  std::map<Node*, std::string> nodes;
  for (const auto& [name, node] : synced_names_)
    nodes[node.get()] = name;
  // Current names are written second, so they override. A file renamed from a to b is judged by
  // `b`, while a file removed since the last SyncFolder is judged by its synced name.
  for (const auto& [name, node] : names_)
    nodes[node.get()] = name;
  for (const auto& [node, name] : nodes) {
    // An empty unsynced_data keeps every file's data, as KilledProcess does.
    if (keeps.unsynced_data && !keeps.unsynced_data(name)) {
      node->bytes = node->synced_bytes;
      node->modified = node->synced_modified;
    }
    // What the disk holds now is what it held at the stop.
    node->synced_bytes = node->bytes;
    node->synced_modified = node->modified;
  }
  // After the stop the current names are what the disk holds, so both tables agree and Synced
  // holds for every file.
  synced_names_ = names_;
}

// An exact match wins even on a case-blind folder. Otherwise the first entry in sorted order that
// equals `name` under toupper is taken, with lengths compared too, so "TILE.BIN" reaches
// "tile.bin". The cast to unsigned char keeps std::toupper defined for bytes above 127.
MemoryFolder::NameTable::iterator MemoryFolder::Entry(const std::string& name) {
  const auto exact = names_.find(name);
  if (exact != names_.end() || !case_blind) return exact;
  return std::ranges::find_if(names_, [&name](const auto& entry) {
    return std::ranges::equal(entry.first, name, [](char a, char b) {
      return std::toupper(static_cast<unsigned char>(a)) ==
             std::toupper(static_cast<unsigned char>(b));
    });
  });
}

MemoryFolder::OpenFile* MemoryFolder::Find(files::FileHandle file) {
  const auto found = handles_.find(file.value);
  return found == handles_.end() ? nullptr : &found->second;
}

// Handle numbers count up from 3 and are never reused, so a closed handle's number stays invalid.
files::FileHandle MemoryFolder::NewHandle(std::shared_ptr<Node> node, files::ChannelAccess access) {
  const int handle = next_handle_++;
  handles_[handle] = OpenFile{std::move(node), access};
  return files::FileHandle{handle};
}

// Room limits how far the file may extend, not how many bytes are written, so rewriting existing
// bytes costs nothing. For example, with a 100-byte file and 10 bytes of room, a 20-byte write at
// 105 gets limit 110 and fits 5. A write at 110 or beyond fits 0.
std::size_t MemoryFolder::Fitting(const Node& node, std::size_t offset, std::size_t size) const {
  if (!room) return size;
  // The file may grow by the room left, a gap before the bytes included.
  const std::size_t limit = node.bytes.Size() + *room;
  return offset >= limit ? 0 : std::min(size, limit - offset);
}

Result<std::vector<std::string>> MemoryFolder::ListFolder() {
  // In no particular order, as a folder gives them: here backwards.
  std::vector<std::string> names = Names();
  std::ranges::reverse(names);
  return names;
}

files::EntryKind MemoryFolder::Probe(const std::string& name) {
  const auto found = Entry(name);
  if (found == names_.end()) return files::EntryKind::Missing;
  return found->second->directory ? files::EntryKind::Other : files::EntryKind::OrdinaryFile;
}

Result<files::FileHandle> MemoryFolder::OpenExisting(const std::string& name,
                                                     files::ChannelAccess access) {
  const auto found = Entry(name);
  if (found == names_.end()) return SystemError{kNotFound, SystemCall::Open};
  const Node& node = *found->second;
  // Directories are refused for any access, and a read-only file is refused for every access but
  // ReadOnly.
  if (node.directory) return SystemError{kRefused, SystemCall::Open};
  if (node.read_only && access != files::ChannelAccess::ReadOnly) {
    return SystemError{kRefused, SystemCall::Open};
  }
  // The handle shares the node, so it keeps working after the entry is renamed or removed.
  return NewHandle(found->second, access);
}

Result<files::FileHandle> MemoryFolder::CreateExclusive(const std::string& name) {
  // Any entry under the name refuses the create, including a directory or, on a case-blind folder,
  // another spelling.
  if (Entry(name) != names_.end()) return SystemError{kRefused, SystemCall::Create};
  auto node = std::make_shared<Node>();
  // A new file's data is not on the disk before its first sync.
  node->modified = node->synced_modified = now;
  // The name goes into names_ only, so it disappears at a crash that drops unsynced names unless
  // SyncFolder ran first.
  names_[name] = node;
  return NewHandle(std::move(node), files::ChannelAccess::ReadWrite);
}

Result<std::size_t> MemoryFolder::ReadAt(files::FileHandle file, std::span<std::byte> into,
                                         std::int64_t offset) {
  const OpenFile* open = Find(file);
  // A write-only handle cannot read.
  if (open == nullptr || open->access == files::ChannelAccess::WriteOnly) {
    return SystemError{kBadHandle, SystemCall::Read};
  }
  return open->node->bytes.Read(static_cast<std::size_t>(offset), into);
}

Result<std::size_t> MemoryFolder::WriteAt(files::FileHandle file, std::span<const std::byte> bytes,
                                          std::int64_t offset) {
  OpenFile* open = Find(file);
  if (open == nullptr || open->access == files::ChannelAccess::ReadOnly) {
    return SystemError{kBadHandle, SystemCall::Write};
  }
  // An empty write succeeds before the room check, so it never reports a full disk.
  if (bytes.empty()) return std::size_t{0};
  Node& node = *open->node;
  const auto at = static_cast<std::size_t>(offset);
  const std::size_t fitting = Fitting(node, at, bytes.size());
  // When nothing fits, the write fails as a full disk. A partial fit writes the fitting prefix and
  // reports its length as success, which leaves the caller to write the rest.
  if (fitting == 0) return SystemError{kFull, SystemCall::Write};
  const std::size_t size_before = node.bytes.Size();
  node.bytes.Write(at, bytes.first(fitting));
  // Room drops only by how much the file grew. For example, 20 bytes written at 95 into a 100-byte
  // file cost 15.
  if (room) *room -= node.bytes.Size() - size_before;
  node.modified = now;
  return fitting;
}

Status MemoryFolder::SetModified(files::FileHandle file, std::optional<std::time_t> when) {
  OpenFile* open = Find(file);
  if (open == nullptr) return SystemError{kBadHandle, SystemCall::SetModified};
  // Under ByNameOnly or Never, the stamp is dropped yet reported as done.
  if (stamps_kept == StampsKept::Always) open->node->modified = when.value_or(now);
  return {};
}

Result<std::time_t> MemoryFolder::ReadModified(files::FileHandle file) {
  const OpenFile* open = Find(file);
  if (open == nullptr) return SystemError{kBadHandle, SystemCall::ReadModified};
  return open->node->modified;
}

Status MemoryFolder::SetModifiedByName(const std::string& name, std::time_t when) {
  const auto found = Entry(name);
  if (found == names_.end()) return SystemError{kNotFound, SystemCall::SetModifiedByName};
  // A read-only file refuses a stamp by name whatever stamps_kept says. Under Never, any other
  // stamp by name is dropped but reported as done.
  if (found->second->read_only) return SystemError{kRefused, SystemCall::SetModifiedByName};
  if (stamps_kept != StampsKept::Never) found->second->modified = when;
  return {};
}

Result<std::time_t> MemoryFolder::ReadModifiedByName(const std::string& name) {
  const auto found = Entry(name);
  if (found == names_.end()) return SystemError{kNotFound, SystemCall::ReadModifiedByName};
  return found->second->modified;
}

Status MemoryFolder::Sync(files::FileHandle file) {
  OpenFile* open = Find(file);
  if (open == nullptr) return SystemError{kBadHandle, SystemCall::Sync};
  // Only this node's data and time are made durable; its name needs SyncFolder.
  open->node->synced_bytes = open->node->bytes;
  open->node->synced_modified = open->node->modified;
  return {};
}

Status MemoryFolder::Close(files::FileHandle file) {
  // Claims are released before the handle is looked up, so closing a claim handle ends its claim.
  // Closing a file's own handle does not end a claim made on it through ClaimFile.
  if (claim_ == file.value) claim_.reset();
  std::erase_if(file_claims_, [&](const auto& claim) { return claim.second == file.value; });
  if (handles_.erase(file.value) == 1) return {};
  return SystemError{kBadHandle, SystemCall::Close};
}

Status MemoryFolder::Rename(const std::string& from, const std::string& to) {
  const auto found = Entry(from);
  if (found == names_.end()) return SystemError{kNotFound, SystemCall::Rename};
  if (Entry(to) != names_.end()) return SystemError{kRefused, SystemCall::Rename, {}, true};
  auto node = found->second;
  // The node was taken into `node` before the erase because erasing invalidates `found`. The entry
  // is stored under `to` exactly as given.
  names_.erase(found);
  names_[to] = std::move(node);
  return {};
}

Status MemoryFolder::Remove(const std::string& name) {
  const auto found = Entry(name);
  if (found == names_.end()) return SystemError{kNotFound, SystemCall::Remove};
  // Removing a name leaves the node alive for open handles. synced_names_ still names it until
  // SyncFolder, so a crash that drops unsynced names brings it back.
  if (found->second->directory) return SystemError{kRefused, SystemCall::Remove};
  names_.erase(found);
  return {};
}

Status MemoryFolder::SyncFolder(const std::string&) {
  // The whole name table is synced at once, whichever entry is given.
  synced_names_ = names_;
  return {};
}

Result<files::FileHandle> MemoryFolder::ClaimFolder() {
  // With cannot_lock set, no claim is recorded, so every claim is granted and Claimed stays false.
  if (claim_ && !cannot_lock) {
    return SystemError{error::kWriteProtectedOrLocked, SystemCall::ClaimFolder};
  }
  // A handle on the folder itself, as the lock is held on it.
  auto folder = std::make_shared<Node>();
  // The claim handle sits on a fresh directory node that neither table names. It counts in
  // OpenHandles until it is closed.
  folder->directory = true;
  const files::FileHandle handle = NewHandle(std::move(folder), files::ChannelAccess::ReadOnly);
  if (!cannot_lock) claim_ = handle.value;
  return handle;
}

Result<files::FileHandle> MemoryFolder::ClaimFile(files::FileHandle file) {
  const OpenFile* open = Find(file);
  if (open == nullptr) return SystemError{kBadHandle, SystemCall::ClaimFile};
  const Node* claimed = open->node.get();
  // Claims are keyed by node, so a claim follows the file through renames, and a claim through one
  // handle blocks claims through any other handle on that file.
  if (file_claims_.contains(claimed) && !cannot_lock) {
    return SystemError{error::kWriteProtectedOrLocked, SystemCall::ClaimFile};
  }
  // A handle of its own on the file, as the lock is held on it.
  const files::FileHandle handle = NewHandle(open->node, files::ChannelAccess::ReadOnly);
  if (!cannot_lock) file_claims_[claimed] = handle.value;
  return handle;
}

bool MemoryFolder::FileClaimed(const std::string& name) const {
  // Finds the node by exact spelling, then checks for a claim held on that node.
  const auto found = names_.find(name);
  return found != names_.end() && file_claims_.contains(found->second.get());
}

}  // namespace tileswap::testing
