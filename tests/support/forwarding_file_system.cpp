#include "support/forwarding_file_system.h"

#include "services/files/system_errors.h"

namespace tileswap::testing {

using files::SystemCall;
using files::SystemResult;
using files::SystemStatus;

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

int ForwardingFileSystem::Failure(const Request& request) {
  const std::optional<Fault> fault = Admit(request);
  return fault ? NumberFor(*fault, request.call) : 0;
}

std::string ForwardingFileSystem::NameOf(files::FileHandle file) const {
  const auto found = names_.find(file.value);
  return found == names_.end() ? std::string("(not open)") : found->second;
}

SystemResult<files::FileHandle> ForwardingFileSystem::Named(SystemResult<files::FileHandle> opened,
                                                            const std::string& name) {
  if (opened.ok()) names_[opened.value->value] = name;
  return opened;
}

SystemResult<std::vector<std::string>> ForwardingFileSystem::ListFolder() {
  if (const int failure = Failure({.call = SystemCall::ListFolder})) return {std::nullopt, failure};
  return target_.ListFolder();
}

files::EntryKind ForwardingFileSystem::Probe(const std::string& name) {
  // The seam has no failure for a probe: a failing one finds nothing.
  if (Failure({.call = SystemCall::Probe, .name = name}) != 0) return files::EntryKind::Missing;
  return target_.Probe(name);
}

SystemResult<files::FileHandle> ForwardingFileSystem::OpenExisting(const std::string& name,
                                                                   files::ChannelAccess access) {
  if (const int failure = Failure({.call = SystemCall::Open, .name = name, .access = access})) {
    return {std::nullopt, failure};
  }
  return Named(target_.OpenExisting(name, access), name);
}

SystemResult<files::FileHandle> ForwardingFileSystem::CreateExclusive(const std::string& name) {
  if (const int failure = Failure({.call = SystemCall::Create, .name = name})) {
    return {std::nullopt, failure};
  }
  return Named(target_.CreateExclusive(name), name);
}

SystemResult<std::size_t> ForwardingFileSystem::ReadAt(files::FileHandle file,
                                                       std::span<std::byte> into,
                                                       std::int64_t offset) {
  const Request request{
      .call = SystemCall::Read, .name = NameOf(file), .offset = offset, .size = into.size()};
  if (const int failure = Failure(request)) return {std::nullopt, failure};
  return target_.ReadAt(file, into, offset);
}

SystemResult<std::size_t> ForwardingFileSystem::WriteAt(files::FileHandle file,
                                                        std::span<const std::byte> bytes,
                                                        std::int64_t offset) {
  const Request request{
      .call = SystemCall::Write, .name = NameOf(file), .offset = offset, .size = bytes.size()};
  const std::optional<Fault> fault = Admit(request);
  if (!fault) return target_.WriteAt(file, bytes, offset);
  // The disk ran full part-way: what fitted is written, and the short
  // count is the only sign.
  if (fault->disk_full && !bytes.empty()) {
    return target_.WriteAt(file, bytes.first(ShortCount(bytes.size())), offset);
  }
  return {std::nullopt, NumberFor(*fault, SystemCall::Write)};
}

SystemStatus ForwardingFileSystem::SetModified(files::FileHandle file,
                                               std::optional<std::time_t> when) {
  if (const int failure =
          Failure({.call = SystemCall::SetModified, .name = NameOf(file), .stamp = when})) {
    return {failure};
  }
  return target_.SetModified(file, when);
}

SystemStatus ForwardingFileSystem::Sync(files::FileHandle file) {
  if (const int failure = Failure({.call = SystemCall::Sync, .name = NameOf(file)})) {
    return {failure};
  }
  return target_.Sync(file);
}

SystemStatus ForwardingFileSystem::Close(files::FileHandle file) {
  const int failure = Failure({.call = SystemCall::Close, .name = NameOf(file)});
  names_.erase(file.value);
  // A close that fails still gives the handle back, as the systems' do.
  const SystemStatus closed = target_.Close(file);
  return failure != 0 ? SystemStatus{failure} : closed;
}

SystemStatus ForwardingFileSystem::Rename(const std::string& from, const std::string& to) {
  if (const int failure = Failure({.call = SystemCall::Rename, .name = from, .new_name = to})) {
    return {failure};
  }
  return target_.Rename(from, to);
}

SystemStatus ForwardingFileSystem::Remove(const std::string& name) {
  if (const int failure = Failure({.call = SystemCall::Remove, .name = name})) return {failure};
  return target_.Remove(name);
}

SystemStatus ForwardingFileSystem::SyncFolder() {
  if (const int failure = Failure({.call = SystemCall::SyncFolder})) return {failure};
  return target_.SyncFolder();
}

SystemResult<files::FileHandle> ForwardingFileSystem::ClaimFolder() {
  if (const int failure = Failure({.call = SystemCall::ClaimFolder})) {
    return {std::nullopt, failure};
  }
  // The claim's handle is the folder's: its close reads "close .".
  return Named(target_.ClaimFolder(), ".");
}

}  // namespace tileswap::testing
