// A file system that passes every request on to another one: the base of
// the wrappers that watch requests or make them go wrong. Its requests may
// allocate while the program's allocations fail (failing_allocations.h):
// the memory they use is the system's. Each request is
// shown to Admit before it is passed on, as a Request that names the file it
// concerns; a wrapper overrides Admit alone. A new request of the seam is
// added here once, and every wrapper records it and can make it fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "services/fatal/run_end.h"
#include "services/files/file_system.h"

namespace tileswap::testing {

// One request as it is made.
struct Request {
  files::SystemCall call{};
  // The entry it concerns; for a request on an open file, the name the file
  // was opened under. Empty for the folder's own requests.
  std::string name{};
  std::string new_name{};                        // of a rename
  std::optional<files::ChannelAccess> access{};  // of an open
  std::int64_t offset = 0;                       // of a read or a write
  std::size_t size = 0;                          // the bytes asked for or given
  std::optional<std::time_t> stamp{};            // of a stamp; empty: now
};

// How a request on the handle of a file's claim names it: this, then the
// file's name.
inline constexpr std::string_view kClaimOf = "claim of ";

// How a request goes wrong.
struct Fault {
  int error_number;  // the number it fails with
  // The disk is full: a write of some bytes puts only half of them and
  // reports success, as a disk that runs full part-way does; any other
  // request fails with the number a full disk gives that kind of request.
  bool disk_full = false;
  // No failure but a short answer: a read or a write of more than this
  // many bytes moves only this many and reports success, as network and
  // FUSE file systems may; other requests pass.
  std::optional<std::size_t> at_most = std::nullopt;
};
inline constexpr Fault kFullDisk{error::kDiskFull, true};
inline constexpr Fault ShortAnswer(std::size_t bytes) {
  return {0, false, bytes};
}

class ForwardingFileSystem : public files::FileSystem {
 public:
  explicit ForwardingFileSystem(files::FileSystem& target) : target_(target) {}

  files::Result<std::vector<std::string>> ListFolder() final;
  files::EntryKind Probe(const std::string& name) final;
  files::Result<files::FileHandle> OpenExisting(const std::string& name,
                                                files::ChannelAccess access) final;
  files::Result<files::FileHandle> CreateExclusive(const std::string& name) final;
  files::Result<std::size_t> ReadAt(files::FileHandle file, std::span<std::byte> into,
                                    std::int64_t offset) final;
  files::Result<std::size_t> WriteAt(files::FileHandle file, std::span<const std::byte> bytes,
                                     std::int64_t offset) final;
  files::Status SetModified(files::FileHandle file, std::optional<std::time_t> when) final;
  files::Result<std::time_t> ReadModified(files::FileHandle file) final;
  files::Status SetModifiedByName(const std::string& name, std::time_t when) final;
  files::Result<std::time_t> ReadModifiedByName(const std::string& name) final;
  files::Status Sync(files::FileHandle file) final;
  files::Status Close(files::FileHandle file) final;
  files::Status Rename(const std::string& from, const std::string& to) final;
  files::Status Remove(const std::string& name) final;
  files::Status SyncFolder(const std::string& entry) final;
  files::Result<files::FileHandle> ClaimFolder() final;
  files::Result<files::FileHandle> ClaimFile(files::FileHandle file) final;

 protected:
  // Sees every request before it is passed on. A fault it gives is met
  // instead: the request fails with the fault's number (a probe finds
  // nothing, a close still gives the handle back, as the systems' do), or
  // runs into a full disk. Passing on nothing by default.
  virtual std::optional<Fault> Admit(const Request& request);

 private:
  // The number `fault` gives a request of the kind `call`.
  static int NumberFor(const Fault& fault, files::SystemCall call);
  // The failure `request` meets; nothing to pass it on.
  std::optional<files::SystemError> Failure(const Request& request);
  std::string NameOf(files::FileHandle file) const;
  files::Result<files::FileHandle> Named(files::Result<files::FileHandle> opened,
                                         const std::string& name);

  files::FileSystem& target_;
  std::map<int, std::string> names_;  // of the files open now, by handle
};

}  // namespace tileswap::testing
