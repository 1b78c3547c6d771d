#include "services/files/file_channels.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "services/files/file_names.h"
#include "services/files/system_errors.h"

namespace tileswap::files {

namespace {

// A staged file lives under this suffix until its close renames it.
constexpr std::string_view kStagedSuffix = ".partial";

constexpr std::array kAccessFallback = {ChannelAccess::ReadWrite, ChannelAccess::WriteOnly,
                                        ChannelAccess::ReadOnly};

// A claim refused because the folder or the file is another run's: the
// system's own words for that (a lock that would block) would only puzzle.
constexpr std::string_view kClaimHeld = "another run of tileswap is using it";
// A stamp that did not hold, set by handle and then by name.
constexpr std::string_view kDateNotKept = "the file system did not keep the date";

// Runs one step of an end (a channel's, the run's): whatever it throws,
// the next step runs.
template <typename Step>
void Attempt(Step step) noexcept {
  try {
    step();
  } catch (...) {
    // Passed over, as every failure at the run's end is.
  }
}

bool IsClaim(SystemCall call) {
  return call == SystemCall::ClaimFolder || call == SystemCall::ClaimFile;
}

}  // namespace

FileChannels::FileChannels(FileSystem& system) : system_(system) {}

template <typename Operation>
auto FileChannels::Serve(CallSite location, Operation operation) {
  try {
    return operation();
  } catch (const std::bad_alloc&) {
    RaiseFatal(error::kOutOfMemory, location);
  }
}

void FileChannels::Raise(const SystemError& error, CallSite location, std::string_view file) {
  std::string message = IsClaim(error.call) && error.number == error::kWriteProtectedOrLocked
                            ? std::string(kClaimHeld)
                            : error.system_message;
  // Only the temporary file of a staged one is ever removed; named so, no
  // one fears for the file it stands in for.
  std::string named(file);
  if (error.call == SystemCall::Remove) named += kStagedSuffix;
  RaiseFatal(
      error.number, location,
      FailureDetail{std::move(named), std::string(ActionOf(error.call)), std::move(message)});
}

template <typename T>
T FileChannels::Checked(Result<T> answer, CallSite location, std::string_view file) {
  if (!answer.ok()) Raise(answer.error(), location, file);
  return std::move(*answer);
}

void FileChannels::ClaimFolder(CallSite location) {
  Serve(location, [&] {
    if (claim_) return;
    claim_ = Checked(system_.ClaimFolder(), location, "the game folder");
  });
}

void FileChannels::ClaimOnOpen(std::string_view name) {
  claim_on_open_ = ChannelFileName(name).value_or(std::string());
}

void FileChannels::ClaimIfAsked(const std::string& name, FileHandle handle, CallSite location) {
  if (name != claim_on_open_ || file_claims_.contains(name)) return;
  const FileHandle claim = Checked(system_.ClaimFile(handle), location, name);
  Keep(claim, [&] { file_claims_.emplace(name, claim); });
}

template <typename Action>
void FileChannels::Keep(FileHandle handle, Action action, const std::string* staged) {
  try {
    action();
  } catch (...) {
    (void)system_.Close(handle);
    if (staged != nullptr) (void)system_.Remove(*staged);
    throw;
  }
}

bool FileChannels::FileExists(std::string_view name) {
  const auto file_name = ChannelFileName(name);
  if (!file_name) return false;
  const Result<FoundFile> found = FindOrdinaryFile(system_, *file_name);
  return found.ok() && found->entry.has_value();
}

std::string FileChannels::CheckedName(std::string_view name, int channel, CallSite location) {
  auto file_name = ChannelFileName(name);
  if (!file_name) Raise({error::kBadFileName, SystemCall::Open}, location, name);
  if (channels_.contains(channel)) {
    Raise({error::kChannelAlreadyOpen, SystemCall::Open}, location, *file_name);
  }
  return std::move(*file_name);
}

void FileChannels::Open(std::string_view name, int channel, CallSite location) {
  Serve(location, [&] {
    const std::string file_name = CheckedName(name, channel, location);
    // An existing file spelled in another case is opened, never doubled by
    // a new one under the upper-case name.
    const FoundFile found = Checked(FindOrdinaryFile(system_, file_name), location, file_name);
    const std::string& existing = found.entry ? *found.entry : file_name;

    SystemError refusal{error::kAccessDenied, SystemCall::Open};
    for (const ChannelAccess access : kAccessFallback) {
      auto opened = system_.OpenExisting(existing, access);
      if (opened.ok()) {
        return Keep(*opened, [&] {
          ClaimIfAsked(file_name, *opened, location);
          channels_[channel] = Channel{.handle = *opened,
                                       .access = access,
                                       .file_name = existing,
                                       .write_refusal = std::move(refusal),
                                       .name = file_name};
        });
      }
      if (opened.error().number == error::kFileNotFound) {
        // A name the folder lists in another spelling that could not be
        // looked at may be the very file, hidden by a failing disk: it is
        // refused, never doubled by a new, empty one.
        if (found.unseen_spelling)
          Raise({error::kAccessDenied, SystemCall::Open}, location, file_name);
        const FileHandle created = Checked(system_.CreateExclusive(file_name), location, file_name);
        return Keep(created, [&] {
          ClaimIfAsked(file_name, created, location);
          channels_[channel] =
              Channel{.handle = created, .file_name = file_name, .name = file_name};
        });
      }
      refusal = opened.error();
    }
    Raise(refusal, location, file_name);
  });
}

void FileChannels::OpenStaged(std::string_view name, int channel, CallSite location) {
  Serve(location, [&] {
    std::string final_name = CheckedName(name, channel, location);
    std::string temporary = final_name + std::string(kStagedSuffix);
    // A leftover of a killed run is never taken for a backup; it may even
    // be a link planted there, which removing (not opening) leaves harmless.
    const Status removed = system_.Remove(temporary);
    if (!removed.ok() && removed.error().number != error::kFileNotFound) {
      Raise(removed.error(), location, final_name);
    }
    const FileHandle created = Checked(system_.CreateExclusive(temporary), location, final_name);
    Keep(
        created,
        [&] {
          channels_[channel] = Channel{.handle = created,
                                       .staged_as = final_name,
                                       .file_name = temporary,
                                       .name = final_name};
        },
        &temporary);
  });
}

FileChannels::Channel& FileChannels::OpenChannel(int channel, CallSite location) {
  const auto found = channels_.find(channel);
  if (found == channels_.end()) RaiseFatal(error::kChannelNotOpen, location);
  return found->second;
}

void FileChannels::Seek(int channel, std::int32_t position, CallSite location) {
  Channel& open = OpenChannel(channel, location);
  if (position < 0) RaiseFatal(error::kNegativePosition, location, {.file = open.name});
  open.position = position;
}

std::vector<std::byte> FileChannels::Read(int channel, int count, CallSite location) {
  return Serve(location, [&] {
    Channel& open = OpenChannel(channel, location);
    if (count < 0 || count > kMaxTextLength) {
      Raise({error::kBadReadCount, SystemCall::Read}, location, open.name);
    }
    // The system refuses reading through a handle opened for writing only.
    if (open.access == ChannelAccess::WriteOnly) {
      Raise({error::kAccessDenied, SystemCall::Read}, location, open.name);
    }
    std::vector<std::byte> bytes(static_cast<std::size_t>(count));
    // A read may give fewer bytes than asked before the end (network and
    // FUSE file systems do): the rest is asked for until the block is whole
    // or a read gives nothing, which is the end of the file.
    std::size_t got = 0;
    do {
      const std::span<std::byte> rest = std::span(bytes).subspan(got);
      const std::size_t more =
          std::min(Checked(system_.ReadAt(open.handle, rest, open.position), location, open.name),
                   rest.size());
      if (more == 0) break;
      got += more;
      open.position += static_cast<std::int64_t>(more);
    } while (got < bytes.size());
    bytes.resize(got);
    return bytes;
  });
}

void FileChannels::Write(int channel, std::span<const std::byte> bytes, CallSite location) {
  Serve(location, [&] {
    Channel& open = OpenChannel(channel, location);
    // The system refuses writing through a handle opened for reading only,
    // for the reason it refused the handle that could write.
    if (open.access == ChannelAccess::ReadOnly) {
      const SystemError& refusal = open.write_refusal.value();
      Raise({refusal.number, SystemCall::Write, refusal.system_message}, location, open.name);
    }
    // A copy whose source has run dry passes empty blocks. Their request
    // too is made, so that every Write is at least one; writing nothing
    // changes nothing, and it does not count as a write for the time of
    // the close. A write that puts fewer bytes than given is followed by
    // one for the rest, until all are written or a request fails: a full
    // disk says so itself (61).
    std::size_t written = 0;
    do {
      const std::span<const std::byte> rest = bytes.subspan(written);
      auto put = system_.WriteAt(open.handle, rest, open.position);
      // Even a refused request may have changed the file, so it takes the
      // time of its close.
      if (!rest.empty()) open.written = true;
      const std::size_t more = std::min(Checked(std::move(put), location, open.name), rest.size());
      // Nothing put and no word from the system: a disk that takes no more.
      if (more == 0 && !rest.empty()) {
        Raise({error::kDiskFull, SystemCall::Write}, location, open.name);
      }
      written += more;
      open.position += static_cast<std::int64_t>(more);
    } while (written < bytes.size());
  });
}

Status FileChannels::Finish(const Channel& channel, std::optional<std::time_t> stamp) {
  Status ended;
  bool stamp_held = true;
  bool closed = false;
  try {
    if (channel.written || stamp) {
      // A refused stamp (a writer who does not own the file may write it
      // but not date it) never keeps the written bytes from the disk.
      ended = system_.SetModified(channel.handle, stamp);
      // Some file systems answer a stamp as done and keep none: it counts
      // only once it reads back.
      if (ended.ok() && stamp) {
        const Result<std::time_t> kept = system_.ReadModified(channel.handle);
        stamp_held = kept.ok() && *kept == *stamp;
      }
      ended = FirstFailure(std::move(ended), system_.Sync(channel.handle));
    }
    // A close gives the handle back even when it fails: it is never asked
    // twice.
    closed = true;
    ended = FirstFailure(std::move(ended), system_.Close(channel.handle));
  } catch (...) {
    // Whatever ends the run here, the written bytes reach the disk.
    if (!closed) {
      Attempt([&] { (void)system_.Sync(channel.handle); });
      Attempt([&] { (void)system_.Close(channel.handle); });
    }
    throw;
  }
  if (ended.ok() && !stamp_held) return StampByName(channel.file_name, *stamp);
  return ended;
}

Status FileChannels::StampByName(const std::string& file_name, std::time_t stamp) {
  if (Status set = system_.SetModifiedByName(file_name, stamp); !set.ok()) return set;
  const Result<std::time_t> kept = system_.ReadModifiedByName(file_name);
  if (!kept.ok()) return kept.error();
  if (*kept != stamp) {
    return SystemError{error::kAccessDenied, SystemCall::SetModifiedByName,
                       std::string(kDateNotKept)};
  }
  return {};
}

Status FileChannels::FinishStaged(const Channel& channel, std::optional<std::time_t> stamp) {
  bool closed = false;
  try {
    // Synced before the rename, so the final name never stands for a file
    // whose bytes are not yet on the disk.
    Status ended = system_.SetModified(channel.handle, stamp);
    if (ended.ok()) ended = system_.Sync(channel.handle);
    closed = true;
    ended = FirstFailure(std::move(ended), system_.Close(channel.handle));
    if (ended.ok()) return PutInPlace(channel);
    (void)system_.Remove(channel.file_name);
    return ended;
  } catch (...) {
    // The channel is gone already: whatever stopped it, its staged file
    // goes as at any failure.
    if (!closed) Attempt([&] { (void)system_.Close(channel.handle); });
    Attempt([&] { (void)system_.Remove(channel.file_name); });
    throw;
  }
}

Status FileChannels::PutInPlace(const Channel& channel) {
  const std::string& final_name = *channel.staged_as;
  // A file that stands under the final name already is never replaced: a
  // lookup that failed earlier may have hidden it, and it may be the only
  // copy of bytes that are gone elsewhere. It stays, this one goes. The
  // look finds it in any spelling; the rename itself refuses the exact
  // name, so one that appears after the look is kept as well.
  // A folder that may not be listed (a drop folder) shows the exact name
  // alone, which the rename guards by itself.
  const Result<FoundFile> existing = FindOrdinaryFile(system_, final_name);
  if (existing.ok() && existing->entry) return system_.Remove(channel.file_name);
  const bool unlisted = !existing.ok() && existing.error().number == error::kAccessDenied;
  Status renamed = existing.ok() || unlisted ? system_.Rename(channel.file_name, final_name)
                                             : Status(existing.error());
  // Taken since the look, by a file: kept as the look would have kept it.
  // Taken by an entry that is no file (a folder, a dangling link): that is
  // no backup, and never replaced either, so the close fails.
  if (!renamed.ok() && renamed.error().name_taken &&
      system_.Probe(final_name) == EntryKind::OrdinaryFile) {
    return system_.Remove(channel.file_name);
  }
  if (!renamed.ok()) {
    (void)system_.Remove(channel.file_name);
    return renamed;
  }
  return system_.SyncFolder(final_name);
}

void FileChannels::Close(int channel, CallSite location, std::optional<std::time_t> stamp) {
  Serve(location, [&] {
    const auto found = channels_.find(channel);
    if (found == channels_.end()) return;
    const Channel closing = std::move(found->second);
    channels_.erase(found);
    const Status ended = closing.staged_as ? FinishStaged(closing, stamp) : Finish(closing, stamp);
    if (!ended.ok()) Raise(ended.error(), location, closing.name);
  });
}

void FileChannels::EndRun() noexcept {
  const auto still_open = std::exchange(channels_, {});
  for (const auto& [number, channel] : still_open) {
    if (channel.staged_as) {
      Attempt([&] { (void)system_.Close(channel.handle); });
      Attempt([&] { (void)system_.Remove(channel.file_name); });
    } else {
      Attempt([&] { (void)Finish(channel, std::nullopt); });
    }
  }
  // Last, so that no other run comes in while a staged file is removed.
  for (const auto& [name, claim] : std::exchange(file_claims_, {})) {
    Attempt([&] { (void)system_.Close(claim); });
  }
  if (const auto claim = std::exchange(claim_, std::nullopt)) {
    Attempt([&] { (void)system_.Close(*claim); });
  }
}

}  // namespace tileswap::files
