/*
 * An in-memory file system for tests, with named entries, open handles mapped to names, a log of
 * every request and planned refusals. Each operation calls Request, which adds a "kind detail"
 * line to the log and takes the next planned error number queued for that kind, if there is one.
 * Operations that see a refusal return it before any other check; Probe logs its request but
 * ignores any refusal. Handles resolve through open_names_ to entries, so a rename moves open
 * handles with the file and a remove leaves them pointing at nothing. Requests, LogFrom and
 * KindsFrom let tests read the log back.
 */
#include "fake_file_system.h"

#include <algorithm>

#include "services/fatal/run_end.h"

namespace tileswap::files::testing {

namespace {
constexpr int kNotFound = error::kFileNotFound;
constexpr int kRefused = error::kAccessDenied;
constexpr int kBadHandle = error::kInvalidRequest;
}  // namespace

// Used in the detail logged for an open; the final return covers values outside the three named
// enumerators.
std::string AccessName(ChannelAccess access) {
  switch (access) {
    case ChannelAccess::ReadWrite:
      return "ReadWrite";
    case ChannelAccess::WriteOnly:
      return "WriteOnly";
    case ChannelAccess::ReadOnly:
      return "ReadOnly";
  }
  return "?";
}

std::vector<std::string> FakeFileSystem::Requests(const std::string& kind) const {
  std::vector<std::string> found;
  for (const std::string& request : log) {
    // Matching the whole line, or the kind followed by a space, keeps "sync" from also picking up
    // "sync_folder" lines.
    if (request == kind || request.starts_with(kind + " ")) found.push_back(request);
  }
  return found;
}

std::vector<std::string> FakeFileSystem::LogFrom(std::size_t from) const {
  // A starting index past the end of the log is clamped, so it gives an empty list instead of
  // leaving the vector.
  return {log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end()};
}

std::vector<std::string> FakeFileSystem::KindsFrom(std::size_t from) const {
  std::vector<std::string> kinds = LogFrom(from);
  for (std::string& request : kinds)
    request = request.substr(0, request.find(' '));
  return kinds;
}

int FakeFileSystem::Request(const std::string& kind, const std::string& detail) {
  // The request is logged before any refusal is chosen, so refused requests appear in the log too.
  log.push_back(detail.empty() ? kind : kind + " " + detail);
  auto planned = refusals.find(kind);
  if (planned == refusals.end() || planned->second.empty()) return 0;
  const int number = planned->second.front();
  // Each planned number is used by one request only; once a kind's queue is empty, its requests
  // succeed with 0.
  planned->second.pop_front();
  return number;
}

FakeEntry* FakeFileSystem::EntryOf(FileHandle file) {
  const auto open = open_names_.find(file.value);
  // A handle that was never opened, or was closed, gives null, as does a handle whose entry has
  // since been removed.
  if (open == open_names_.end()) return nullptr;
  const auto entry = entries.find(open->second);
  return entry == entries.end() ? nullptr : &entry->second;
}

SystemResult<std::vector<std::string>> FakeFileSystem::ListFolder() {
  if (const int refusal = Request("list")) return {std::nullopt, refusal};
  std::vector<std::string> names;
  for (const auto& [name, entry] : entries)
    names.push_back(name);
  std::ranges::reverse(names);  // in no particular order, as a folder gives them
  return {names, 0};
}

EntryKind FakeFileSystem::Probe(const std::string& name) {
  // A planned probe refusal is used up and logged, but it changes nothing, since the result has no
  // place for an error.
  Request("probe", name);
  const auto entry = entries.find(name);
  if (entry == entries.end()) return EntryKind::Missing;
  return entry->second.ordinary ? EntryKind::OrdinaryFile : EntryKind::Other;
}

SystemResult<FileHandle> FakeFileSystem::OpenExisting(const std::string& name,
                                                      ChannelAccess access) {
  if (const int refusal = Request("open", name + " " + AccessName(access))) {
    return {std::nullopt, refusal};
  }
  const auto entry = entries.find(name);
  if (entry == entries.end()) return {std::nullopt, kNotFound};
  // An entry that is not marked ordinary is refused with access denied, even though it exists.
  if (!entry->second.ordinary) return {std::nullopt, kRefused};
  // Handle numbers only count up, so a closed handle's number is never given out again.
  const int handle = next_handle_++;
  open_names_[handle] = name;
  open_access[handle] = access;
  return {FileHandle{handle}, 0};
}

SystemResult<FileHandle> FakeFileSystem::CreateExclusive(const std::string& name) {
  if (const int refusal = Request("create", name)) return {std::nullopt, refusal};
  // An existing name of any kind is refused; a new name gets an empty entry, open for reading and
  // writing.
  if (entries.contains(name)) return {std::nullopt, kRefused};
  entries[name] = FakeEntry{};
  const int handle = next_handle_++;
  open_names_[handle] = name;
  open_access[handle] = ChannelAccess::ReadWrite;
  return {FileHandle{handle}, 0};
}

SystemResult<std::size_t> FakeFileSystem::ReadAt(FileHandle file, std::span<std::byte> into,
                                                 std::int64_t offset) {
  if (const int refusal =
          Request("read", std::to_string(into.size()) + " at " + std::to_string(offset))) {
    return {std::nullopt, refusal};
  }
  const FakeEntry* entry = EntryOf(file);
  if (entry == nullptr) return {std::nullopt, kBadHandle};
  const auto start = static_cast<std::size_t>(offset);
  // Reading at or past the end succeeds with 0 bytes; for example, 4 bytes asked at offset 8 of a
  // 10-byte file give a count of 2.
  if (start >= entry->bytes.size()) return {0, 0};
  const std::size_t count = std::min(into.size(), entry->bytes.size() - start);
  std::copy_n(entry->bytes.begin() + static_cast<std::ptrdiff_t>(start), count, into.begin());
  return {count, 0};
}

SystemResult<std::size_t> FakeFileSystem::WriteAt(FileHandle file, std::span<const std::byte> bytes,
                                                  std::int64_t offset) {
  if (const int refusal =
          Request("write", std::to_string(bytes.size()) + " at " + std::to_string(offset))) {
    return {std::nullopt, refusal};
  }
  FakeEntry* entry = EntryOf(file);
  if (entry == nullptr) return {std::nullopt, kBadHandle};
  // room caps the bytes written over all writes: with 3 left, a 5-byte write stores 3 and leaves
  // 0, and later writes report success with a count of 0.
  if (room) {
    bytes = bytes.first(std::min(bytes.size(), *room));
    *room -= bytes.size();
  }
  const auto start = static_cast<std::size_t>(offset);
  // Only a non-empty write lengthens the entry, growing it to end exactly at the last byte
  // written.
  if (!bytes.empty() && entry->bytes.size() < start + bytes.size()) {
    entry->bytes.resize(start + bytes.size());
  }
  std::ranges::copy(bytes, entry->bytes.begin() + static_cast<std::ptrdiff_t>(start));
  return {bytes.size(), 0};
}

SystemStatus FakeFileSystem::SetModified(FileHandle file, std::optional<std::time_t> when) {
  const std::string detail =
      std::to_string(file.value) + " " + (when ? std::to_string(*when) : std::string("now"));
  if (const int refusal = Request("stamp", detail)) return {refusal};
  FakeEntry* entry = EntryOf(file);
  if (entry == nullptr) return {kBadHandle};
  entry->modified = when;
  // No time means the current time: the entry's stored time is cleared and stamped_now records the
  // request.
  entry->stamped_now = !when.has_value();
  return {};
}

SystemStatus FakeFileSystem::Sync(FileHandle file) {
  if (const int refusal = Request("sync", std::to_string(file.value))) return {refusal};
  return EntryOf(file) == nullptr ? SystemStatus{kBadHandle} : SystemStatus{};
}

SystemStatus FakeFileSystem::Close(FileHandle file) {
  // The handle is released even when the close reports a failure.
  const bool was_open = open_names_.erase(file.value) == 1;
  open_access.erase(file.value);
  // A planned refusal takes precedence over the report that the handle was not open.
  if (const int refusal = Request("close", std::to_string(file.value))) return {refusal};
  return was_open ? SystemStatus{} : SystemStatus{kBadHandle};
}

SystemStatus FakeFileSystem::Rename(const std::string& from, const std::string& to) {
  if (const int refusal = Request("rename", from + " " + to)) return {refusal};
  const auto entry = entries.find(from);
  if (entry == entries.end()) return {kNotFound};
  // An existing target is refused, and the source entry stays under its old name.
  if (entries.contains(to)) return {kRefused, true};
  FakeEntry moved = std::move(entry->second);
  entries.erase(entry);
  entries[to] = std::move(moved);
  // Handles opened under the old name follow the entry, so reads and writes through them keep
  // working.
  for (auto& [handle, name] : open_names_) {
    if (name == from) name = to;
  }
  return {};
}

SystemStatus FakeFileSystem::Remove(const std::string& name) {
  if (const int refusal = Request("remove", name)) return {refusal};
  // Removing a name does not close its handles; EntryOf then gives null for them, and later uses
  // report a bad handle.
  return entries.erase(name) == 1 ? SystemStatus{} : SystemStatus{kNotFound};
}

SystemStatus FakeFileSystem::SyncFolder() {
  // Only a planned refusal can make this request fail.
  if (const int refusal = Request("sync_folder")) return {refusal};
  return {};
}

}  // namespace tileswap::files::testing
