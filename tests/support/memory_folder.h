// The current folder held in memory: the one fake of the file system seam.
// It answers as the real file systems do (the contract suite holds it to
// them), and it knows what a disk would still hold after the machine stops:
// each file's contents as of its last Sync, and the folder's names as of its
// last SyncFolder. Entries put there by a test are on the disk already.
// After Crash, the folder is what a restarted machine finds, and a new run
// can start on it. Several runs may use one folder at once, as processes
// share a disk: each claims the folder through its own handle, and a claim
// ends with the close of that handle, or with every handle at a crash.
#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/files/file_system.h"
#include "support/paged_bytes.h"

namespace tileswap::testing {

// What the disk kept beyond what was synced when the machine stopped.
struct CrashKeeps {
  // Names created, renamed or removed since the last SyncFolder.
  bool unsynced_names = true;
  // Whether the writes (and stamps) since its last Sync survive, by the
  // file's name; empty keeps every file's.
  std::function<bool(const std::string& name)> unsynced_data;
};

// A killed process: the system survives and keeps everything.
inline CrashKeeps KilledProcess() {
  return {};
}
// Power lost: only what was synced is on the disk.
inline CrashKeeps PowerLost() {
  return {false, [](const std::string&) { return false; }};
}

class MemoryFolder final : public files::FileSystem {
 public:
  MemoryFolder() = default;
  // A separate folder in the same state, open handles included, so that
  // one stopped run can be followed by each way the disk may have kept it.
  MemoryFolder(const MemoryFolder& other);
  MemoryFolder& operator=(const MemoryFolder&) = delete;

  // What a stamp of "now" reads.
  std::time_t now = 1'700'000'000;
  // The bytes the disk can still take; empty: no limit. A write that would
  // grow the files by more puts only what fits, and one of which nothing
  // fits fails as a full disk.
  std::optional<std::size_t> room;

  // Entries that are on the disk before the run.
  void PutFile(const std::string& name, PagedBytes bytes, std::time_t modified = 800'000'000,
               bool read_only = false);
  void PutDirectory(const std::string& name);

  bool Has(const std::string& name) const { return names_.contains(name); }
  bool IsFile(const std::string& name) const;
  // Whether what a file holds is on the disk: synced since its last write.
  bool Synced(const std::string& name) const;
  // The current contents and time of a file; the name must be there.
  const PagedBytes& Bytes(const std::string& name) const;
  std::time_t Modified(const std::string& name) const;
  // The entries' names, sorted.
  std::vector<std::string> Names() const;
  std::size_t OpenHandles() const { return handles_.size(); }
  bool Claimed() const { return claim_.has_value(); }
  // Whether a claim is held on the file `name` names.
  bool FileClaimed(const std::string& name) const;
  // Locking is not to be had here: every claim is granted unguarded.
  bool cannot_lock = false;
  // Names are matched without regard to case, as on FAT, exFAT and NTFS:
  // a request in another spelling reaches the entry the folder lists.
  bool case_blind = false;
  // Which requests for a file's date the file system keeps: every one, only
  // those by name (it takes none through an open file, answering them as
  // done), or none at all (answering them as done too).
  enum class StampsKept { Always, ByNameOnly, Never };
  StampsKept stamps_kept = StampsKept::Always;

  // The machine stops: every handle is gone, and what `keeps` does not keep
  // goes back to its last synced state.
  void Crash(const CrashKeeps& keeps);

  files::Result<std::vector<std::string>> ListFolder() override;
  files::EntryKind Probe(const std::string& name) override;
  files::Result<files::FileHandle> OpenExisting(const std::string& name,
                                                files::ChannelAccess access) override;
  files::Result<files::FileHandle> CreateExclusive(const std::string& name) override;
  files::Result<std::size_t> ReadAt(files::FileHandle file, std::span<std::byte> into,
                                    std::int64_t offset) override;
  files::Result<std::size_t> WriteAt(files::FileHandle file, std::span<const std::byte> bytes,
                                     std::int64_t offset) override;
  files::Status SetModified(files::FileHandle file, std::optional<std::time_t> when) override;
  files::Result<std::time_t> ReadModified(files::FileHandle file) override;
  files::Status SetModifiedByName(const std::string& name, std::time_t when) override;
  files::Result<std::time_t> ReadModifiedByName(const std::string& name) override;
  files::Status Sync(files::FileHandle file) override;
  files::Status Close(files::FileHandle file) override;
  files::Status Rename(const std::string& from, const std::string& to) override;
  files::Status Remove(const std::string& name) override;
  files::Status SyncFolder(const std::string& entry) override;
  files::Result<files::FileHandle> ClaimFolder() override;
  files::Result<files::FileHandle> ClaimFile(files::FileHandle file) override;

 private:
  // One file or folder on the disk, whatever names it has.
  struct Node {
    bool directory = false;
    bool read_only = false;
    PagedBytes bytes;
    std::time_t modified = 0;
    PagedBytes synced_bytes;
    std::time_t synced_modified = 0;
  };
  struct OpenFile {
    std::shared_ptr<Node> node;
    files::ChannelAccess access;
  };
  using NameTable = std::map<std::string, std::shared_ptr<Node>>;

  OpenFile* Find(files::FileHandle file);
  // The entry a request's `name` reaches: the name itself, or on a
  // case-blind folder the entry in another spelling.
  NameTable::iterator Entry(const std::string& name);
  files::FileHandle NewHandle(std::shared_ptr<Node> node, files::ChannelAccess access);
  // How many of `size` bytes at `offset` the room left lets into `node`.
  std::size_t Fitting(const Node& node, std::size_t offset, std::size_t size) const;

  NameTable names_;
  NameTable synced_names_;
  std::map<int, OpenFile> handles_;
  // The handle that holds the claim on the folder, while one does.
  std::optional<int> claim_;
  // The handles that hold claims on files, by the file they claim.
  std::map<const Node*, int> file_claims_;
  int next_handle_ = 3;
};

}  // namespace tileswap::testing
