// A current folder in memory behind the file system seam, made to watch
// the channel model: it logs every request in order and answers chosen
// requests with a refusal.
#pragma once

#include <cstddef>
#include <ctime>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "services/files/file_system.h"

namespace tileswap::files::testing {

struct FakeEntry {
  std::vector<std::byte> bytes;
  bool ordinary = true;                 // false: a directory or another entry that is no file
  std::optional<std::time_t> modified;  // unset until stamped
  bool stamped_now = false;             // the last stamp was "the time of now"
};

class FakeFileSystem final : public FileSystem {
 public:
  std::map<std::string, FakeEntry> entries;
  // The next requests of a kind ("list", "open", "create", "read", "write",
  // "stamp", "sync", "close", "rename", "remove", "sync_folder") are refused
  // with these numbers, one each, in order.
  std::map<std::string, std::deque<int>> refusals;
  // The room left on the disk: a write puts at most this many bytes.
  std::optional<std::size_t> room;
  // Every request, e.g. "open DUKE3D.GRP ReadWrite", "write 3", "close 3".
  std::vector<std::string> log;

  // The access of each handle still open.
  std::map<int, ChannelAccess> open_access;

  // The requests of the log that start with `kind` followed by a blank or
  // the end, in order.
  std::vector<std::string> Requests(const std::string& kind) const;
  // The log from its `from`th request on, and the kinds of those requests.
  std::vector<std::string> LogFrom(std::size_t from) const;
  std::vector<std::string> KindsFrom(std::size_t from) const;

  void Put(const std::string& name, std::vector<std::byte> bytes) {
    entries[name] = FakeEntry{};
    entries[name].bytes = std::move(bytes);
  }

  SystemResult<std::vector<std::string>> ListFolder() override;
  EntryKind Probe(const std::string& name) override;
  SystemResult<FileHandle> OpenExisting(const std::string& name, ChannelAccess access) override;
  SystemResult<FileHandle> CreateExclusive(const std::string& name) override;
  SystemResult<std::size_t> ReadAt(FileHandle file, std::span<std::byte> into,
                                   std::int64_t offset) override;
  SystemResult<std::size_t> WriteAt(FileHandle file, std::span<const std::byte> bytes,
                                    std::int64_t offset) override;
  SystemStatus SetModified(FileHandle file, std::optional<std::time_t> when) override;
  SystemStatus Sync(FileHandle file) override;
  SystemStatus Close(FileHandle file) override;
  SystemStatus Rename(const std::string& from, const std::string& to) override;
  SystemStatus Remove(const std::string& name) override;
  SystemStatus SyncFolder() override;

 private:
  // Logs the request and gives the refusal planned for it, 0 if none.
  int Request(const std::string& kind, const std::string& detail = "");
  FakeEntry* EntryOf(FileHandle file);

  std::map<int, std::string> open_names_;
  int next_handle_ = 3;
};

std::string AccessName(ChannelAccess access);

}  // namespace tileswap::files::testing
