#include "services/files/file_channels.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "services/files/file_names.h"

namespace tileswap::files {

namespace {

// A staged file lives under this suffix until its close renames it.
constexpr std::string_view kStagedSuffix = ".partial";

constexpr std::array kAccessFallback = {ChannelAccess::ReadWrite, ChannelAccess::WriteOnly,
                                        ChannelAccess::ReadOnly};

}  // namespace

FileChannels::FileChannels(FileSystem& system) : system_(system) {}

// Each operation that may need memory answers running out of it as the
// system's insufficient memory: the run ends at the operation's call site.
void FileChannels::ClaimFolder(CallSite location) try {
  if (claim_) return;
  const auto claimed = system_.ClaimFolder();
  if (!claimed.ok()) RaiseFatal(claimed.error_number, location);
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
  if (!file_name) RaiseFatal(error::kBadFileName, location);
  if (channels_.contains(channel)) RaiseFatal(error::kChannelAlreadyOpen, location);
  return std::move(*file_name);
}

void FileChannels::Open(std::string_view name, int channel, CallSite location) try {
  const std::string file_name = CheckedName(name, channel, location);
  // An existing file spelled in another case is opened, never doubled by a
  // new one under the upper-case name.
  const NameLookup lookup = FindOrdinaryFile(system_, file_name);
  if (lookup.error_number != 0) RaiseFatal(lookup.error_number, location);
  const std::string& existing = lookup.entry ? *lookup.entry : file_name;

  int refusal = error::kAccessDenied;
  for (const ChannelAccess access : kAccessFallback) {
    const auto opened = system_.OpenExisting(existing, access);
    if (opened.ok()) {
      channels_[channel] =
          Channel{*opened.value, access, 0, false, std::nullopt, existing, refusal};
      return;
    }
    if (opened.error_number == error::kFileNotFound) {
      // A name the folder lists in another spelling that could not be
      // looked at may be the very file, hidden by a failing disk: it is
      // refused, never doubled by a new, empty one.
      if (lookup.unseen_spelling) RaiseFatal(error::kAccessDenied, location);
      const auto created = system_.CreateExclusive(file_name);
      if (!created.ok()) RaiseFatal(created.error_number, location);
      channels_[channel] =
          Channel{*created.value, ChannelAccess::ReadWrite, 0, false, std::nullopt, file_name};
      return;
    }
    refusal = opened.error_number;
  }
  RaiseFatal(refusal, location);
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
    RaiseFatal(removed.error_number, location);
  }
  const auto created = system_.CreateExclusive(temporary);
  if (!created.ok()) RaiseFatal(created.error_number, location);
  channels_[channel] = Channel{*created.value, ChannelAccess::ReadWrite, 0,
                               false,          std::move(final_name),    std::move(temporary)};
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
  if (position < 0) RaiseFatal(error::kNegativePosition, location);
  open.position = position;
}

std::vector<std::byte> FileChannels::Read(int channel, int count, CallSite location) try {
  Channel& open = OpenChannel(channel, location);
  if (count < 0 || count > kMaxTextLength) RaiseFatal(error::kBadReadCount, location);
  // The system refuses reading through a handle opened for writing only.
  if (open.access == ChannelAccess::WriteOnly) RaiseFatal(error::kAccessDenied, location);

  std::vector<std::byte> bytes(static_cast<std::size_t>(count));
  const auto got = system_.ReadAt(open.handle, bytes, open.position);
  if (!got.ok()) RaiseFatal(got.error_number, location);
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
  if (open.access == ChannelAccess::ReadOnly) RaiseFatal(open.write_refusal, location);
  // A copy whose source has run dry passes empty blocks. Their request too
  // is made, so that every Write is exactly one; writing nothing changes
  // nothing, and it does not count as a write for the time of the close.
  const auto put = system_.WriteAt(open.handle, bytes, open.position);
  // Even a refused request may have changed the file, so it takes the time
  // of its close.
  if (!bytes.empty()) open.written = true;
  if (!put.ok()) RaiseFatal(put.error_number, location);
  const std::size_t written = std::min(*put.value, bytes.size());
  open.position += static_cast<std::int64_t>(written);
  if (written < bytes.size()) RaiseFatal(error::kDiskFull, location);
} catch (const std::bad_alloc&) {
  RaiseFatal(error::kOutOfMemory, location);
}

int FileChannels::Finish(const Channel& channel, std::optional<std::time_t> stamp) {
  int failure = 0;
  if (channel.written || stamp) {
    failure = system_.SetModified(channel.handle, stamp).error_number;
    // A refused stamp (a writer who does not own the file may write it but
    // not date it) never keeps the written bytes from the disk.
    const int sync_failure = system_.Sync(channel.handle).error_number;
    if (failure == 0) failure = sync_failure;
  }
  const int close_failure = system_.Close(channel.handle).error_number;
  return failure != 0 ? failure : close_failure;
}

int FileChannels::FinishStaged(const Channel& channel, std::optional<std::time_t> stamp) {
  // Synced before the rename, so the final name never stands for a file
  // whose bytes are not yet on the disk.
  int failure = system_.SetModified(channel.handle, stamp).error_number;
  if (failure == 0) failure = system_.Sync(channel.handle).error_number;
  const int close_failure = system_.Close(channel.handle).error_number;
  if (failure == 0) failure = close_failure;
  if (failure == 0) {
    // A file that stands under the final name already is never replaced:
    // a lookup that failed earlier may have hidden it, and it may be the
    // only copy of bytes that are gone elsewhere. It stays, this one goes.
    // The look finds it in any spelling; the rename itself refuses the
    // exact name, so one that appears after the look is kept as well.
    const NameLookup existing = FindOrdinaryFile(system_, *channel.staged_as);
    if (existing.error_number != 0) {
      failure = existing.error_number;
    } else if (existing.entry) {
      return system_.Remove(channel.file_name).error_number;
    }
  }
  if (failure == 0) {
    const SystemStatus renamed = system_.Rename(channel.file_name, *channel.staged_as);
    // Taken since the look, by a file: kept as the look would have kept it.
    // Taken by an entry that is no file (a folder, a dangling link): that is
    // no backup, and never replaced either, so the close fails.
    if (renamed.name_taken && system_.Probe(*channel.staged_as) == EntryKind::OrdinaryFile) {
      return system_.Remove(channel.file_name).error_number;
    }
    failure = renamed.error_number;
  }
  if (failure != 0) {
    system_.Remove(channel.file_name);
    return failure;
  }
  return system_.SyncFolder().error_number;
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
  int failure = 0;
  try {
    failure = closing.staged_as ? FinishStaged(closing, stamp) : Finish(closing, stamp);
  } catch (const std::bad_alloc&) {
    // The look for a file under the final name needs memory, and comes
    // after the handle is closed: a staged file goes as at any failure.
    if (closing.staged_as) system_.Remove(closing.file_name);
    failure = error::kOutOfMemory;
  }
  if (failure != 0) RaiseFatal(failure, location);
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
