// Numbered binary file channels on files of the current folder. No operation
// hands a failure back: each does its work or ends the run through
// RaiseFatal with the error number of the failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/fatal/run_end.h"
#include "services/files/file_system.h"

namespace tileswap::files {

// The most bytes a Read may ask for.
inline constexpr int kMaxTextLength = 32750;

class FileChannels {
 public:
  explicit FileChannels(FileSystem& system);
  FileChannels(const FileChannels&) = delete;
  FileChannels& operator=(const FileChannels&) = delete;

  // Claims the current folder for this run alone, until EndRun: a second
  // run there meanwhile is refused with 70 before it has touched anything.
  // The claim leaves nothing behind, and the death of the process gives it
  // back. Claiming again while holding it changes nothing.
  void ClaimFolder(CallSite location);

  // From here on, the first open of the file `name` claims that file for
  // this run as well, until EndRun, as ClaimFolder claims the folder: a run
  // in another folder that reaches the same file through a link is refused
  // with 70 at its open, before it has read or written anything.
  void ClaimOnOpen(std::string_view name);

  // Whether the current folder holds an ordinary file of that name, matched
  // without regard to case. Every failure answers no.
  bool FileExists(std::string_view name);

  // Opens the file of that name (matched as FileExists matches), or creates
  // it empty under the upper-case name, as `channel` at position 0. Tries
  // read-write, then write-only, then read-only access; the first granted is
  // the channel's access. Never shortens.
  void Open(std::string_view name, int channel, CallSite location);

  // Opens `channel` on a new, empty temporary file beside `name`. Its Close
  // syncs it and renames it to `name`, so `name` appears only when complete;
  // EndRun removes it instead. A leftover temporary file is replaced; a file
  // found under `name` at the close is kept, and the new one removed.
  void OpenStaged(std::string_view name, int channel, CallSite location);

  void Seek(int channel, std::int32_t position, CallSite location);
  // Up to `count` bytes from the position: one request to the system, and
  // more only while it answers with fewer bytes than asked and some. Fewer
  // bytes, down to none at or beyond the end, are no failure.
  std::vector<std::byte> Read(int channel, int count, CallSite location);
  // All of `bytes` at the position: one request, and more while it writes
  // fewer bytes than given; a disk that takes no more is error 61. An empty
  // write is one request too: it changes nothing in the file and does not
  // count as written for the time stamp.
  void Write(int channel, std::span<const std::byte> bytes, CallSite location);

  // Closes `channel` if it is open. A written file is synced and takes the
  // time of the close, or `stamp` when given, as its modification time; a
  // file closed with a `stamp` takes it even when nothing was written. A
  // `stamp` is read back: where the file system did not keep it, it is set
  // once more by name after the close and read back again. A stamp the
  // system refuses (a writer who does not own the file), or one that does
  // not hold even then, fails the close only after the file is synced and
  // closed. The channel is free afterwards, also when the close fails.
  void Close(int channel, CallSite location, std::optional<std::time_t> stamp = std::nullopt);

  // Closes every channel still open as Close does, staged files excepted
  // (they are removed), then gives back the claims. Failures, and anything
  // a step throws, are passed over: every step is tried.
  void EndRun() noexcept;

  // The number of channels open now.
  std::size_t OpenCount() const { return channels_.size(); }
  bool HoldsClaim() const { return claim_.has_value(); }
  std::size_t FileClaimCount() const { return file_claims_.size(); }

 private:
  struct Channel {
    FileHandle handle;
    ChannelAccess access = ChannelAccess::ReadWrite;
    std::int64_t position = 0;
    bool written = false;
    std::optional<std::string> staged_as = {};  // final name of a staged file
    std::string file_name = {};                 // the name it was opened under
    // Why a read-only channel got no write access: its writes fail so, a
    // write-protected disk (70) apart from a read-only file (75), in the
    // system's words. Only a channel opened by Open has one.
    std::optional<SystemError> write_refusal = {};
    std::string name = {};  // the program's name for the file, for a failure's report
  };

  // Runs one operation for the call at `location`: running out of memory
  // anywhere in it ends the run there with 7.
  template <typename Operation>
  static auto Serve(CallSite location, Operation operation);
  // Ends the run at `location` with `error`, met while doing its request to
  // `file` (the program's name for it): where a failure becomes the report's.
  [[noreturn]] static void Raise(const SystemError& error, CallSite location,
                                 std::string_view file);
  // The value of `answer`, or the end of the run with its error.
  template <typename T>
  static T Checked(Result<T> answer, CallSite location, std::string_view file);

  Channel& OpenChannel(int channel, CallSite location);
  // The name to open `name` under, after the checks that come before any
  // request (64, 55); raises when one fails.
  std::string CheckedName(std::string_view name, int channel, CallSite location);
  // End a channel's file as Close does; each gives the first failure, and
  // always releases the handle.
  Status Finish(const Channel& channel, std::optional<std::time_t> stamp);
  Status FinishStaged(const Channel& channel, std::optional<std::time_t> stamp);
  // Puts a synced staged file under its final name, unless a file stands
  // there already: then that one is kept and this one removed.
  Status PutInPlace(const Channel& channel);
  // Sets `stamp` on the closed file by name and reads it back.
  Status StampByName(const std::string& file_name, std::time_t stamp);
  // Claims the file `name` just opened on `handle` when it is the one to
  // claim; raises when the claim is refused.
  void ClaimIfAsked(const std::string& name, FileHandle handle, CallSite location);
  // Runs `action`, which gives `handle` (just opened) to a channel or a
  // claim: when it fails, whatever the failure, the handle is closed again
  // (and the `staged` file removed) before the failure goes on.
  template <typename Action>
  void Keep(FileHandle handle, Action action, const std::string* staged = nullptr);

  FileSystem& system_;
  std::map<int, Channel> channels_;
  std::optional<FileHandle> claim_;
  // The file to claim at its open, and the claims held, by the program's
  // names of the files.
  std::string claim_on_open_;
  std::map<std::string, FileHandle> file_claims_;
};

}  // namespace tileswap::files
