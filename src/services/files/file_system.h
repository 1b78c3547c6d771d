// The narrow seam between the file channels and the operating system: the
// few requests they make of the current folder, each answered with a value
// or a SystemError (system_error.h). One implementation per platform
// (posix/file_system.cpp, windows/file_system.cpp); tests put the folder in
// memory, and wrappers that record or fail requests, in its place. A new request is one more method
// here, in the folder in memory (tests/support/memory_folder) and in the forwarding wrapper beneath
// the test wrappers (tests/support/forwarding_file_system).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "services/files/system_error.h"

namespace tileswap::files {

// The access that the system granted when a file was opened.
enum class ChannelAccess { ReadWrite, WriteOnly, ReadOnly };

// A file the system holds open for us; meaningful only to the FileSystem
// that gave it.
struct FileHandle {
  int value = -1;
};

// What a name in the current folder is, links followed.
enum class EntryKind { Missing, OrdinaryFile, Other };

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The names of the current folder's entries, in no particular order.
  virtual Result<std::vector<std::string>> ListFolder() = 0;
  // What `name` is, links followed; every failure counts as Missing.
  virtual EntryKind Probe(const std::string& name) = 0;
  // Opens an existing ordinary file with `access`, never creating it and
  // never blocking (a FIFO is refused). Error 53 when there is no such file.
  virtual Result<FileHandle> OpenExisting(const std::string& name, ChannelAccess access) = 0;
  // Creates `name` empty for reading and writing; fails when any entry of
  // that name exists, a link included.
  virtual Result<FileHandle> CreateExclusive(const std::string& name) = 0;
  // One request each: reads or writes at `offset` without moving anything
  // else, giving the number of bytes moved.
  virtual Result<std::size_t> ReadAt(FileHandle file, std::span<std::byte> into,
                                     std::int64_t offset) = 0;
  virtual Result<std::size_t> WriteAt(FileHandle file, std::span<const std::byte> bytes,
                                      std::int64_t offset) = 0;
  // Sets the modification time and the access time to `when` (to now when
  // it is empty), both given, as some file systems ignore a request that
  // leaves one out.
  virtual Status SetModified(FileHandle file, std::optional<std::time_t> when) = 0;
  // The modification time that the file system reports for the file now,
  // in whole seconds.
  virtual Result<std::time_t> ReadModified(FileHandle file) = 0;
  // The same two by name, for a file closed already: a file system that
  // takes no stamp through an open file, or dates a file at its close,
  // keeps one set so.
  virtual Status SetModifiedByName(const std::string& name, std::time_t when) = 0;
  virtual Result<std::time_t> ReadModifiedByName(const std::string& name) = 0;
  // Waits until the file's data and metadata are on the disk.
  virtual Status Sync(FileHandle file) = 0;
  virtual Status Close(FileHandle file) = 0;
  // Gives `from` the name `to` within the current folder, in one step, and
  // never replaces: when an entry named `to` is there (a link included),
  // the rename fails with `name_taken` and both stay as they were.
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  // Removes the entry `name` (a link itself, not what it points to).
  virtual Status Remove(const std::string& name) = 0;
  // Waits until the current folder's entries are on the disk, `entry` (the
  // new name of a rename) among them. Where the folder cannot be opened to
  // be synced (it may be searched but not listed), the file system that
  // holds `entry` is synced as a whole.
  virtual Status SyncFolder(const std::string& entry) = 0;
  // Claims the current folder for this run alone: error 70 while another
  // claim on it is held, by this process or another. The claim is given
  // back by Close of the handle, and by the death of the process, so it
  // never outlives its run; nothing is created for it. Where the system
  // cannot lock at all, the claim is granted unguarded.
  // Where the folder may be searched but not listed, so that it cannot be
  // opened to be locked, the claim is granted unguarded as well.
  virtual Result<FileHandle> ClaimFolder() = 0;
  // Claims the file open as `file` for this run alone, as ClaimFolder
  // claims the folder: the same file reached from another folder (through
  // a link) is one run's at a time. Given back by Close of the handle that
  // it gives, which stays valid when `file` is closed.
  virtual Result<FileHandle> ClaimFile(FileHandle file) = 0;
};

// The operating system's files, as this build's platform gives them.
std::unique_ptr<FileSystem> NewPlatformFileSystem();

}  // namespace tileswap::files
