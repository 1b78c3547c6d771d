// A current folder held in memory behind the file system seam, so the patch
// engine runs in-process on exact bytes, with a fake clock for time stamps
// and a count of every request.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "services/files/file_system.h"

namespace tileswap::testing {

struct MemoryFile {
  std::vector<std::byte> bytes;
  std::time_t modified = 0;
  bool read_only = false;  // opening it for writing is refused
  bool ordinary = true;    // false: a directory or other non-file entry
};

// A failure to inject: the `nth` request of `kind` (counted from 1) fails
// with `error_number`; a "write" with `short_by` > 0 instead writes that many
// bytes fewer and reports success.
struct InjectedFault {
  std::string kind;
  int nth = 1;
  int error_number = 0;
  std::size_t short_by = 0;
};

class MemoryFileSystem final : public files::FileSystem {
 public:
  std::vector<InjectedFault> faults;
  // Called with each request's kind and number (from 1) before it is served.
  std::function<void(const std::string& kind, int number)> observer;

  // What `now` reads for stamps taken at a close.
  std::time_t now = 1'700'000'000;

  std::map<std::string, MemoryFile> entries;

  // Requests made so far, by kind ("read", "write", "open", "sync", ...).
  std::map<std::string, int> requests;
  // The size of every write request, in order.
  std::vector<std::size_t> write_sizes;
  // Positions touched by writes, per file name: [offset, offset + size).
  std::map<std::string, std::vector<std::pair<std::int64_t, std::int64_t>>> written_ranges;

  std::size_t OpenHandles() const { return handles_.size(); }

  files::SystemResult<std::vector<std::string>> ListFolder() override;
  files::EntryKind Probe(const std::string& name) override;
  files::SystemResult<files::FileHandle> OpenExisting(const std::string& name,
                                                      files::ChannelAccess access) override;
  files::SystemResult<files::FileHandle> CreateExclusive(const std::string& name) override;
  files::SystemResult<std::size_t> ReadAt(files::FileHandle file, std::span<std::byte> into,
                                          std::int64_t offset) override;
  files::SystemResult<std::size_t> WriteAt(files::FileHandle file, std::span<const std::byte> bytes,
                                           std::int64_t offset) override;
  files::SystemStatus SetModified(files::FileHandle file, std::optional<std::time_t> when) override;
  files::SystemStatus Sync(files::FileHandle file) override;
  files::SystemStatus Close(files::FileHandle file) override;
  files::SystemStatus Rename(const std::string& from, const std::string& to) override;
  files::SystemStatus Remove(const std::string& name) override;
  files::SystemStatus SyncFolder() override;

 private:
  struct OpenFile {
    std::string name;
    files::ChannelAccess access;
  };
  OpenFile* Find(files::FileHandle file);
  // Counts a request of `kind` and gives the fault planned for it, if any.
  const InjectedFault* Count(const std::string& kind);

  std::map<int, OpenFile> handles_;
  int next_handle_ = 3;
};

// Bytes 0, 1, ... of a pattern that differs per `seed`, for telling files apart.
std::vector<std::byte> PatternBytes(std::size_t size, unsigned seed);

}  // namespace tileswap::testing
