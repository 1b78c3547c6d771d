/*
 * Serves file system requests from an in-memory table of entries and counts every request by kind,
 * so a test can plan a failure for the nth request of a kind. Every request but Probe first calls
 * Count, which returns any fault planned for that kind and number. A fault whose short_by is zero
 * makes the request fail at once with its number. Handles map to entry names, so reads and writes
 * look the entry up by name each time, and Rename moves open handles along with the name.
 */
#include "support/memory_file_system.h"

#include <algorithm>

#include "services/fatal/run_end.h"

namespace tileswap::testing {

namespace {
constexpr int kNotFound = error::kFileNotFound;
constexpr int kAccessDenied = error::kAccessDenied;
constexpr int kBadHandle = error::kInvalidRequest;
}  // namespace

// Steps a linear congruential state started from the seed and takes bits 24 to 31 of it for each
// byte, so the same size and seed always give the same bytes.
std::vector<std::byte> PatternBytes(std::size_t size, unsigned seed) {
  std::vector<std::byte> bytes(size);
  std::uint32_t state = seed * 2654435761u + 12345u;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::byte>(state >> 24);
  }
  return bytes;
}

// The counter goes up before the lookup, so the first request of a kind is number 1, as
// InjectedFault::nth counts. The observer sees that number before any fault takes effect. If two
// faults name the same kind and number, the one earlier in `faults` wins.
const InjectedFault* MemoryFileSystem::Count(const std::string& kind) {
  const int number = ++requests[kind];
  if (observer) observer(kind, number);
  for (const InjectedFault& fault : faults) {
    if (fault.kind == kind && fault.nth == number) return &fault;
  }
  return nullptr;
}

// The pointer points into handles_ and stays valid until that handle is erased.
MemoryFileSystem::OpenFile* MemoryFileSystem::Find(files::FileHandle file) {
  auto it = handles_.find(file.value);
  return it == handles_.end() ? nullptr : &it->second;
}

files::SystemResult<std::vector<std::string>> MemoryFileSystem::ListFolder() {
  // A fault with a nonzero short_by is counted but ignored here, because only WriteAt shortens, so
  // the listing goes ahead.
  if (const auto* fault = Count("list"); fault && fault->short_by == 0)
    return {std::nullopt, fault->error_number};
  std::vector<std::string> names;
  for (const auto& [name, entry] : entries)
    names.push_back(name);
  return {names, 0};
}

files::EntryKind MemoryFileSystem::Probe(const std::string& name) {
  // Probe bumps its counter directly rather than through Count, so it never meets a planned fault
  // and never reaches the observer.
  ++requests["probe"];
  auto it = entries.find(name);
  if (it == entries.end()) return files::EntryKind::Missing;
  return it->second.ordinary ? files::EntryKind::OrdinaryFile : files::EntryKind::Other;
}

files::SystemResult<files::FileHandle> MemoryFileSystem::OpenExisting(const std::string& name,
                                                                      files::ChannelAccess access) {
  if (const auto* fault = Count("open"); fault && fault->short_by == 0)
    return {std::nullopt, fault->error_number};
  auto it = entries.find(name);
  if (it == entries.end()) return {std::nullopt, kNotFound};
  if (!it->second.ordinary) return {std::nullopt, kAccessDenied};
  // A read-only entry refuses every access but ReadOnly, and a non-ordinary entry refuses them
  // all.
  if (it->second.read_only && access != files::ChannelAccess::ReadOnly) {
    return {std::nullopt, kAccessDenied};
  }
  const int handle = next_handle_++;
  handles_[handle] = OpenFile{name, access};
  return {files::FileHandle{handle}, 0};
}

files::SystemResult<files::FileHandle> MemoryFileSystem::CreateExclusive(const std::string& name) {
  if (const auto* fault = Count("create"); fault && fault->short_by == 0)
    return {std::nullopt, fault->error_number};
  if (entries.contains(name)) return {std::nullopt, kAccessDenied};
  // The new entry starts empty, stamped with `now`, writable and ordinary; an existing name is
  // refused rather than truncated.
  entries[name] = MemoryFile{{}, now, false, true};
  const int handle = next_handle_++;
  handles_[handle] = OpenFile{name, files::ChannelAccess::ReadWrite};
  return {files::FileHandle{handle}, 0};
}

files::SystemResult<std::size_t> MemoryFileSystem::ReadAt(files::FileHandle file,
                                                          std::span<std::byte> into,
                                                          std::int64_t offset) {
  if (const auto* fault = Count("read"); fault && fault->short_by == 0)
    return {std::nullopt, fault->error_number};
  OpenFile* open = Find(file);
  if (open == nullptr) return {std::nullopt, kBadHandle};
  const auto& bytes = entries.at(open->name).bytes;
  const auto start = static_cast<std::size_t>(offset);
  // An offset at or past the end reads nothing and succeeds, as end of file does. For a 10-byte
  // file, offset 7 and an 8-byte buffer, count is min(8, 3) = 3.
  if (start >= bytes.size()) return {0, 0};
  const std::size_t count = std::min(into.size(), bytes.size() - start);
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(start), count, into.begin());
  return {count, 0};
}

files::SystemResult<std::size_t> MemoryFileSystem::WriteAt(files::FileHandle file,
                                                           std::span<const std::byte> bytes,
                                                           std::int64_t offset) {
  const InjectedFault* fault = Count("write");
  // The requested size is logged before the fault is applied, so write_sizes also records writes
  // that then fail or come out short.
  write_sizes.push_back(bytes.size());
  if (fault != nullptr && fault->short_by == 0) return {std::nullopt, fault->error_number};
  // A short fault drops the last short_by bytes. With 10 bytes and short_by 4, the first 6 are
  // written and 6 is reported. With short_by 10 or more, nothing is left and the write reports 0
  // bytes as success.
  if (fault != nullptr) bytes = bytes.first(bytes.size() - std::min(bytes.size(), fault->short_by));
  OpenFile* open = Find(file);
  if (open == nullptr) return {std::nullopt, kBadHandle};
  auto& entry = entries.at(open->name);
  if (bytes.empty()) return {0, 0};
  const auto start = static_cast<std::size_t>(offset);
  // Writing past the end grows the file, and resize fills any gap before the offset with zero
  // bytes.
  if (entry.bytes.size() < start + bytes.size()) entry.bytes.resize(start + bytes.size());
  std::copy(bytes.begin(), bytes.end(), entry.bytes.begin() + static_cast<std::ptrdiff_t>(start));
  entry.modified = now;
  // Each range records what was actually written after shortening, as a half-open pair.
  written_ranges[open->name].emplace_back(offset, offset + static_cast<std::int64_t>(bytes.size()));
  return {bytes.size(), 0};
}

files::SystemStatus MemoryFileSystem::SetModified(files::FileHandle file,
                                                  std::optional<std::time_t> when) {
  if (const auto* fault = Count("stamp"); fault && fault->short_by == 0)
    return {fault->error_number};
  OpenFile* open = Find(file);
  if (open == nullptr) return {kBadHandle};
  entries.at(open->name).modified = when.value_or(now);
  return {};
}

files::SystemStatus MemoryFileSystem::Sync(files::FileHandle file) {
  if (const auto* fault = Count("sync"); fault && fault->short_by == 0)
    return {fault->error_number};
  // Nothing is buffered here, so a sync only checks that the handle is open.
  return Find(file) == nullptr ? files::SystemStatus{kBadHandle} : files::SystemStatus{};
}

files::SystemStatus MemoryFileSystem::Close(files::FileHandle file) {
  // Even a failed close gives the handle back, so OpenHandles drops either way.
  if (const auto* fault = Count("close"); fault && fault->short_by == 0) {
    handles_.erase(file.value);
    return {fault->error_number};
  }
  return handles_.erase(file.value) == 1 ? files::SystemStatus{} : files::SystemStatus{kBadHandle};
}

files::SystemStatus MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  if (const auto* fault = Count("rename"); fault && fault->short_by == 0)
    return {fault->error_number};
  auto it = entries.find(from);
  if (it == entries.end()) return {kNotFound};
  if (entries.contains(to)) return {kAccessDenied, true};
  auto moved = std::move(it->second);
  entries.erase(it);
  entries[to] = std::move(moved);
  // Handles open on the old name follow it, because reads and writes find their entry by name.
  for (auto& [handle, open] : handles_) {
    if (open.name == from) open.name = to;
  }
  return {};
}

files::SystemStatus MemoryFileSystem::Remove(const std::string& name) {
  if (const auto* fault = Count("remove"); fault && fault->short_by == 0)
    return {fault->error_number};
  return entries.erase(name) == 1 ? files::SystemStatus{} : files::SystemStatus{kNotFound};
}

files::SystemStatus MemoryFileSystem::SyncFolder() {
  if (const auto* fault = Count("sync_folder"); fault && fault->short_by == 0)
    return {fault->error_number};
  return {};
}

}  // namespace tileswap::testing
