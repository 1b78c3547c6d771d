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

// Ends the run with `error_number` for what `call` was doing to `file`.
[[noreturn]] void Raise(int error_number, CallSite location, std::string file, SystemCall call,
                        std::string system_message = {}) {
  RaiseFatal(
      error_number, location,
      FailureDetail{std::move(file), std::string(ActionOf(call)), std::move(system_message)});
}

template <typename Answer>
[[noreturn]] void Raise(const Answer& answer, CallSite location, std::string file,
                        SystemCall call) {
  Raise(answer.error_number, location, std::move(file), call, answer.system_message);
}

}  // namespace

FileChannels::FileChannels(FileSystem& system) : system_(system) {}

// Each operation that may need memory answers running out of it as the
// system's insufficient memory: the run ends at the operation's call site.
void FileChannels::ClaimFolder(CallSite location) try {
  if (claim_) return;
  const auto claimed = system_.ClaimFolder();
  if (!claimed.ok()) {
    // Refused with 70, the folder is another run's: the system's own words
    // for that (a lock that would block) would only puzzle.
    Raise(claimed.error_number, location, "the game folder", SystemCall::ClaimFolder,
          claimed.error_number == error::kWriteProtectedOrLocked
              ? "another run of tileswap is using it"
              : claimed.system_message);
  }
  claim_ = *claimed.value;
} catch (const std::bad_alloc&) {
  RaiseFatal(error::kOutOfMemory, location);
}

bool FileChannels::FileExists(std::string_view name) {
  const auto file_name = ChannelFileName(name);
  return file_name && FindOrdinaryFile(system_, *file_name).entry.has_value();
}

std::string FileChannels::CheckedName(std::string_view name, int channel, CallSite location) {
  auto file_name = ChannelFileName(name);
  if (!file_name) Raise(error::kBadFileName, location, std::string(name), SystemCall::Open);
  if (channels_.contains(channel)) {
    Raise(error::kChannelAlreadyOpen, location, *file_name, SystemCall::Open);
  }
  return std::move(*file_name);
}

void FileChannels::Open(std::string_view name, int channel, CallSite location) try {
  const std::string file_name = CheckedName(name, channel, location);
  // An existing file spelled in another case is opened, never doubled by a
  // new one under the upper-case name.
  const NameLookup lookup = FindOrdinaryFile(system_, file_name);
  if (lookup.error_number != 0) Raise(lookup, location, file_name, SystemCall::ListFolder);
  const std::string& existing = lookup.entry ? *lookup.entry : file_name;

  SystemResult<FileHandle> refusal{std::nullopt, error::kAccessDenied};
  for (const ChannelAccess access : kAccessFallback) {
    auto opened = system_.OpenExisting(existing, access);
    if (opened.ok()) {
      channels_[channel] = Channel{.handle = *opened.value,
                                   .access = access,
                                   .file_name = existing,
                                   .write_refusal = refusal.error_number,
                                   .write_refusal_message = std::move(refusal.system_message),
                                   .name = file_name};
      return;
    }
    if (opened.error_number == error::kFileNotFound) {
      // A name the folder lists in another spelling that could not be
      // looked at may be the very file, hidden by a failing disk: it is
      // refused, never doubled by a new, empty one.
      if (lookup.unseen_spelling) {
        Raise(error::kAccessDenied, location, file_name, SystemCall::Open);
      }
      const auto created = system_.CreateExclusive(file_name);
      if (!created.ok()) Raise(created, location, file_name, SystemCall::Create);
      channels_[channel] =
          Channel{.handle = *created.value, .file_name = file_name, .name = file_name};
      return;
    }
    refusal = std::move(opened);
  }
  Raise(refusal, location, file_name, SystemCall::Open);
} catch (const std::bad_alloc&) {
  RaiseFatal(error::kOutOfMemory, location);
}

void FileChannels::OpenStaged(std::string_view name, int channel, CallSite location) try {
  std::string final_name = CheckedName(name, channel, location);
  std::string temporary = final_name + std::string(kStagedSuffix);
  // A leftover of a killed run is never taken for a backup; it may even be
  // a link planted there, which removing (not opening) leaves harmless.
  const SystemStatus removed = system_.Remove(temporary);
  if (!removed.ok() && removed.error_number != error::kFileNotFound) {
    Raise(removed, location, temporary, SystemCall::Remove);
  }
  const auto created = system_.CreateExclusive(temporary);
  if (!created.ok()) Raise(created, location, final_name, SystemCall::Create);
  channels_[channel] = Channel{.handle = *created.value,
                               .staged_as = final_name,
                               .file_name = std::move(temporary),
                               .name = final_name};
} catch (const std::bad_alloc&) {
  RaiseFatal(error::kOutOfMemory, location);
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

std::vector<std::byte> FileChannels::Read(int channel, int count, CallSite location) try {
  Channel& open = OpenChannel(channel, location);
  if (count < 0 || count > kMaxTextLength) {
    Raise(error::kBadReadCount, location, open.name, SystemCall::Read);
  }
  // The system refuses reading through a handle opened for writing only.
  if (open.access == ChannelAccess::WriteOnly) {
    Raise(error::kAccessDenied, location, open.name, SystemCall::Read);
  }

  std::vector<std::byte> bytes(static_cast<std::size_t>(count));
  const auto got = system_.ReadAt(open.handle, bytes, open.position);
  if (!got.ok()) Raise(got, location, open.name, SystemCall::Read);
  bytes.resize(std::min(*got.value, bytes.size()));
  open.position += static_cast<std::int64_t>(bytes.size());
  return bytes;
} catch (const std::bad_alloc&) {
  RaiseFatal(error::kOutOfMemory, location);
}

void FileChannels::Write(int channel, std::span<const std::byte> bytes, CallSite location) try {
  Channel& open = OpenChannel(channel, location);
  // The system refuses writing through a handle opened for reading only,
  // for the reason it refused the handle that could write.
  if (open.access == ChannelAccess::ReadOnly) {
    Raise(open.write_refusal, location, open.name, SystemCall::Write, open.write_refusal_message);
  }
  // A copy whose source has run dry passes empty blocks. Their request too
  // is made, so that every Write is exactly one; writing nothing changes
  // nothing, and it does not count as a write for the time of the close.
  const auto put = system_.WriteAt(open.handle, bytes, open.position);
  // Even a refused request may have changed the file, so it takes the time
  // of its close.
  if (!bytes.empty()) open.written = true;
  if (!put.ok()) Raise(put, location, open.name, SystemCall::Write);
  const std::size_t written = std::min(*put.value, bytes.size());
  open.position += static_cast<std::int64_t>(written);
  // Cut short without a word from the system: nothing of its to report.
  if (written < bytes.size()) Raise(error::kDiskFull, location, open.name, SystemCall::Write);
} catch (const std::bad_alloc&) {
  RaiseFatal(error::kOutOfMemory, location);
}

FileChannels::Failed FileChannels::FailedAt(SystemStatus status, SystemCall call) {
  return {status.error_number, call, std::move(status.system_message)};
}

FileChannels::Failed FileChannels::Finish(const Channel& channel,
                                          std::optional<std::time_t> stamp) {
  Failed failure;
  if (channel.written || stamp) {
    failure = FailedAt(system_.SetModified(channel.handle, stamp), SystemCall::SetModified);
    // A refused stamp (a writer who does not own the file may write it but
    // not date it) never keeps the written bytes from the disk.
    Failed sync_failure = FailedAt(system_.Sync(channel.handle), SystemCall::Sync);
    if (!failure) failure = std::move(sync_failure);
  }
  Failed close_failure = FailedAt(system_.Close(channel.handle), SystemCall::Close);
  return failure ? failure : close_failure;
}

FileChannels::Failed FileChannels::FinishStaged(const Channel& channel,
                                                std::optional<std::time_t> stamp) {
  // Synced before the rename, so the final name never stands for a file
  // whose bytes are not yet on the disk.
  Failed failure = FailedAt(system_.SetModified(channel.handle, stamp), SystemCall::SetModified);
  if (!failure) failure = FailedAt(system_.Sync(channel.handle), SystemCall::Sync);
  Failed close_failure = FailedAt(system_.Close(channel.handle), SystemCall::Close);
  if (!failure) failure = std::move(close_failure);
  if (!failure) {
    // A file that stands under the final name already is never replaced:
    // a lookup that failed earlier may have hidden it, and it may be the
    // only copy of bytes that are gone elsewhere. It stays, this one goes.
    // The look finds it in any spelling; the rename itself refuses the
    // exact name, so one that appears after the look is kept as well.
    NameLookup existing = FindOrdinaryFile(system_, *channel.staged_as);
    if (existing.error_number != 0) {
      failure = {existing.error_number, SystemCall::ListFolder, std::move(existing.system_message)};
    } else if (existing.entry) {
      return FailedAt(system_.Remove(channel.file_name), SystemCall::Remove);
    }
  }
  if (!failure) {
    SystemStatus renamed = system_.Rename(channel.file_name, *channel.staged_as);
    // Taken since the look, by a file: kept as the look would have kept it.
    // Taken by an entry that is no file (a folder, a dangling link): that is
    // no backup, and never replaced either, so the close fails.
    if (renamed.name_taken && system_.Probe(*channel.staged_as) == EntryKind::OrdinaryFile) {
      return FailedAt(system_.Remove(channel.file_name), SystemCall::Remove);
    }
    failure = FailedAt(std::move(renamed), SystemCall::Rename);
  }
  if (failure) {
    system_.Remove(channel.file_name);
    return failure;
  }
  return FailedAt(system_.SyncFolder(), SystemCall::SyncFolder);
}

void FileChannels::Discard(const Channel& channel) {
  system_.Close(channel.handle);
  system_.Remove(channel.file_name);
}

void FileChannels::Close(int channel, CallSite location, std::optional<std::time_t> stamp) try {
  const auto found = channels_.find(channel);
  if (found == channels_.end()) return;
  const Channel closing = std::move(found->second);
  channels_.erase(found);
  Failed failure;
  try {
    failure = closing.staged_as ? FinishStaged(closing, stamp) : Finish(closing, stamp);
  } catch (const std::bad_alloc&) {
    // The look for a file under the final name needs memory, and comes
    // after the handle is closed: a staged file goes as at any failure.
    if (closing.staged_as) system_.Remove(closing.file_name);
    RaiseFatal(error::kOutOfMemory, location);
  }
  // Only the temporary file is ever removed; named so, no one fears for
  // the file it stands in for.
  if (failure) {
    Raise(failure, location, failure.call == SystemCall::Remove ? closing.file_name : closing.name,
          failure.call);
  }
} catch (const std::bad_alloc&) {
  RaiseFatal(error::kOutOfMemory, location);
}

void FileChannels::EndRun() {
  const auto still_open = std::exchange(channels_, {});
  for (const auto& [number, channel] : still_open) {
    if (channel.staged_as) {
      Discard(channel);
    } else {
      Finish(channel, std::nullopt);
    }
  }
  // Last, so that no other run comes in while a staged file is removed.
  if (const auto claim = std::exchange(claim_, std::nullopt)) system_.Close(*claim);
}

}  // namespace tileswap::files
