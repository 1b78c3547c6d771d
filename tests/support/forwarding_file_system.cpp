#include "support/forwarding_file_system.h"

#include <algorithm>

#include "services/files/system_errors.h"
#include "support/failing_allocations.h"

namespace tileswap::testing {

using files::Result;
using files::Status;
using files::SystemCall;
using files::SystemError;

namespace {

// What a full disk lets through of a write of `size` bytes: half of them.
std::size_t ShortCount(std::size_t size) {
  return size / 2;
}

}  // namespace

std::optional<Fault> ForwardingFileSystem::Admit(const Request&) {
  return std::nullopt;
}

int ForwardingFileSystem::NumberFor(const Fault& fault, SystemCall call) {
  return fault.disk_full ? files::NumberForCall(fault.error_number, call) : fault.error_number;
}

std::optional<SystemError> ForwardingFileSystem::Failure(const Request& request) {
  const std::optional<Fault> fault = Admit(request);
  if (!fault || fault->at_most) return std::nullopt;
  return SystemError{NumberFor(*fault, request.call), request.call};
}

std::string ForwardingFileSystem::NameOf(files::FileHandle file) const {
  const auto found = names_.find(file.value);
  return found == names_.end() ? std::string("(not open)") : found->second;
}

Result<files::FileHandle> ForwardingFileSystem::Named(Result<files::FileHandle> opened,
                                                      const std::string& name) {
  if (opened.ok()) names_[opened->value] = name;
  return opened;
}

Result<std::vector<std::string>> ForwardingFileSystem::ListFolder() {
  const AllocationsAllowed system_memory;  // the system's, not the program's
  if (auto failure = Failure({.call = SystemCall::ListFolder})) return *failure;
  return target_.ListFolder();
}

files::EntryKind ForwardingFileSystem::Probe(const std::string& name) {
  const AllocationsAllowed system_memory;  // the system's, not the program's
  // The seam has no failure for a probe: a failing one finds nothing.
  if (Failure({.call = SystemCall::Probe, .name = name})) return files::EntryKind::Missing;
  return target_.Probe(name);
}

Result<files::FileHandle> ForwardingFileSystem::OpenExisting(const std::string& name,
                                                             files::ChannelAccess access) {
  const AllocationsAllowed system_memory;  // the system's, not the program's
  if (auto failure = Failure({.call = SystemCall::Open, .name = name, .access = access})) {
    return *failure;
  }
  return Named(target_.OpenExisting(name, access), name);
}

Result<files::FileHandle> ForwardingFileSystem::CreateExclusive(const std::string& name) {
  const AllocationsAllowed system_memory;  // the system's, not the program's
  if (auto failure = Failure({.call = SystemCall::Create, .name = name})) return *failure;
  return Named(target_.CreateExclusive(name), name);
}

Result<std::size_t> ForwardingFileSystem::ReadAt(files::FileHandle file, std::span<std::byte> into,
                                                 std::int64_t offset) {
  const AllocationsAllowed system_memory;  // the system's, not the program's
  const Request request{
      .call = SystemCall::Read, .name = NameOf(file), .offset = offset, .size = into.size()};
  const std::optional<Fault> fault = Admit(request);
  if (!fault) return target_.ReadAt(file, into, offset);
  if (fault->at_most)
    return target_.ReadAt(file, into.first(std::min(*fault->at_most, into.size())), offset);
  return SystemError{NumberFor(*fault, SystemCall::Read), SystemCall::Read};
}

Result<std::size_t> ForwardingFileSystem::WriteAt(files::FileHandle file,
                                                  std::span<const std::byte> bytes,
                                                  std::int64_t offset) {
  const AllocationsAllowed system_memory;  // the system's, not the program's
  const Request request{
      .call = SystemCall::Write, .name = NameOf(file), .offset = offset, .size = bytes.size()};
  const std::optional<Fault> fault = Admit(request);
  if (!fault) return target_.WriteAt(file, bytes, offset);
  if (fault->at_most) {
    return target_.WriteAt(file, bytes.first(std::min(*fault->at_most, bytes.size())), offset);
  }
  // The disk ran full part-way: what fitted is written, and the short
  // count is the only sign.
  if (fault->disk_full && !bytes.empty()) {
    return target_.WriteAt(file, bytes.first(ShortCount(bytes.size())), offset);
  }
  return SystemError{NumberFor(*fault, SystemCall::Write), SystemCall::Write};
}

Status ForwardingFileSystem::SetModified(files::FileHandle file, std::optional<std::time_t> when) {
  const AllocationsAllowed system_memory;  // the system's, not the program's
  if (auto failure =
          Failure({.call = SystemCall::SetModified, .name = NameOf(file), .stamp = when})) {
    return *failure;
  }
  return target_.SetModified(file, when);
}

Result<std::time_t> ForwardingFileSystem::ReadModified(files::FileHandle file) {
  const AllocationsAllowed system_memory;  // the system's, not the program's
  if (auto failure = Failure({.call = SystemCall::ReadModified, .name = NameOf(file)})) {
    return *failure;
  }
  return target_.ReadModified(file);
}

Status ForwardingFileSystem::SetModifiedByName(const std::string& name, std::time_t when) {
  const AllocationsAllowed system_memory;  // the system's, not the program's
  if (auto failure =
          Failure({.call = SystemCall::SetModifiedByName, .name = name, .stamp = when})) {
    return *failure;
  }
  return target_.SetModifiedByName(name, when);
}

Result<std::time_t> ForwardingFileSystem::ReadModifiedByName(const std::string& name) {
  const AllocationsAllowed system_memory;  // the system's, not the program's
  if (auto failure = Failure({.call = SystemCall::ReadModifiedByName, .name = name})) {
    return *failure;
  }
  return target_.ReadModifiedByName(name);
}

Status ForwardingFileSystem::Sync(files::FileHandle file) {
  const AllocationsAllowed system_memory;  // the system's, not the program's
  if (auto failure = Failure({.call = SystemCall::Sync, .name = NameOf(file)})) return *failure;
  return target_.Sync(file);
}

Status ForwardingFileSystem::Close(files::FileHandle file) {
  const AllocationsAllowed system_memory;  // the system's, not the program's
  auto failure = Failure({.call = SystemCall::Close, .name = NameOf(file)});
  names_.erase(file.value);
  // A close that fails still gives the handle back, as the systems' do.
  Status closed = target_.Close(file);
  if (failure) return *failure;
  return closed;
}

Status ForwardingFileSystem::Rename(const std::string& from, const std::string& to) {
  const AllocationsAllowed system_memory;  // the system's, not the program's
  if (auto failure = Failure({.call = SystemCall::Rename, .name = from, .new_name = to})) {
    return *failure;
  }
  return target_.Rename(from, to);
}

Status ForwardingFileSystem::Remove(const std::string& name) {
  const AllocationsAllowed system_memory;  // the system's, not the program's
  if (auto failure = Failure({.call = SystemCall::Remove, .name = name})) return *failure;
  return target_.Remove(name);
}

Status ForwardingFileSystem::SyncFolder(const std::string& entry) {
  const AllocationsAllowed system_memory;  // the system's, not the program's
  if (auto failure = Failure({.call = SystemCall::SyncFolder})) return *failure;
  return target_.SyncFolder(entry);
}

Result<files::FileHandle> ForwardingFileSystem::ClaimFolder() {
  const AllocationsAllowed system_memory;  // the system's, not the program's
  if (auto failure = Failure({.call = SystemCall::ClaimFolder})) return *failure;
  // The claim's handle is the folder's: its close reads "close .".
  return Named(target_.ClaimFolder(), ".");
}

Result<files::FileHandle> ForwardingFileSystem::ClaimFile(files::FileHandle file) {
  const AllocationsAllowed system_memory;  // the system's, not the program's
  const std::string name = NameOf(file);
  if (auto failure = Failure({.call = SystemCall::ClaimFile, .name = name})) return *failure;
  // The claim's handle stands for the lock: its close reads "close claim of ...".
  return Named(target_.ClaimFile(file), std::string(kClaimOf) + name);
}

}  // namespace tileswap::testing
