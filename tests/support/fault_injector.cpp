#include "support/fault_injector.h"

#include <cerrno>

#include "services/files/file_channels.h"

namespace tileswap::testing {

namespace {

using files::SystemCall;

// What a full disk does to a write of `size` bytes: half of them arrive.
std::size_t ShortCount(std::size_t size) {
  return size / 2;
}

}  // namespace

void FaultInjector::FailAt(int nth, int errno_value) {
  fail_at_[nth] = errno_value;
}

void FaultInjector::FailFrom(int nth, int errno_value) {
  fail_from_ = nth;
  fail_from_errno_ = errno_value;
}

void FaultInjector::CrashAt(int nth) {
  crash_at_ = nth;
}

int FaultInjector::Admit(SystemRequest request) {
  requests_.push_back(std::move(request));
  const int number = static_cast<int>(requests_.size());
  if (observer) observer(number, requests_.back());
  if (number == crash_at_) throw SimulatedCrash{};
  const auto planned = fail_at_.find(number);
  errno_now_ = planned != fail_at_.end()                ? planned->second
               : fail_from_ > 0 && number >= fail_from_ ? fail_from_errno_
                                                        : 0;
  if (errno_now_ == 0) return 0;
  const int error_number = files::ErrorNumberFor(errno_now_, requests_.back().call);
  if (!injected_number_) {
    injected_number_ = error_number;
    faulted_request_ = number;
  }
  return error_number;
}

const std::string& FaultInjector::NameOf(files::FileHandle file) const {
  static const std::string kUnknown;
  const auto found = handle_names_.find(file.value);
  return found == handle_names_.end() ? kUnknown : found->second;
}

files::SystemResult<std::vector<std::string>> FaultInjector::ListFolder() {
  if (const int failure = Admit({SystemCall::ListFolder, ".", std::nullopt})) {
    return {std::nullopt, failure};
  }
  return inner_.ListFolder();
}

files::EntryKind FaultInjector::Probe(const std::string& name) {
  // The seam has no failure for a probe: a failing one finds nothing.
  if (Admit({SystemCall::Probe, name, std::nullopt}) != 0) return files::EntryKind::Missing;
  return inner_.Probe(name);
}

files::SystemResult<files::FileHandle> FaultInjector::OpenExisting(const std::string& name,
                                                                   files::ChannelAccess access) {
  if (const int failure = Admit({SystemCall::Open, name, access})) return {std::nullopt, failure};
  auto opened = inner_.OpenExisting(name, access);
  if (opened.ok()) handle_names_[opened.value->value] = name;
  return opened;
}

files::SystemResult<files::FileHandle> FaultInjector::CreateExclusive(const std::string& name) {
  if (const int failure = Admit({SystemCall::Create, name, std::nullopt})) {
    return {std::nullopt, failure};
  }
  auto created = inner_.CreateExclusive(name);
  if (created.ok()) handle_names_[created.value->value] = name;
  return created;
}

files::SystemResult<std::size_t> FaultInjector::ReadAt(files::FileHandle file,
                                                       std::span<std::byte> into,
                                                       std::int64_t offset) {
  if (const int failure = Admit({SystemCall::Read, NameOf(file), std::nullopt})) {
    return {std::nullopt, failure};
  }
  return inner_.ReadAt(file, into, offset);
}

files::SystemResult<std::size_t> FaultInjector::WriteAt(files::FileHandle file,
                                                        std::span<const std::byte> bytes,
                                                        std::int64_t offset) {
  const int failure = Admit({SystemCall::Write, NameOf(file), std::nullopt});
  if (failure == 0) return inner_.WriteAt(file, bytes, offset);
  if (errno_now_ == ENOSPC && !bytes.empty()) {
    // The disk ran full part-way: what fitted is written, and the short
    // count is the only sign.
    const auto put = inner_.WriteAt(file, bytes.first(ShortCount(bytes.size())), offset);
    if (!put.ok()) return put;
    if (faulted_request_ == static_cast<int>(requests_.size())) injected_number_ = error::kDiskFull;
    return put;
  }
  return {std::nullopt, failure};
}

files::SystemStatus FaultInjector::SetModified(files::FileHandle file,
                                               std::optional<std::time_t> when) {
  if (const int failure = Admit({SystemCall::SetModified, NameOf(file), std::nullopt})) {
    return {failure};
  }
  return inner_.SetModified(file, when);
}

files::SystemStatus FaultInjector::Sync(files::FileHandle file) {
  if (const int failure = Admit({SystemCall::Sync, NameOf(file), std::nullopt})) return {failure};
  return inner_.Sync(file);
}

files::SystemStatus FaultInjector::Close(files::FileHandle file) {
  const int failure = Admit({SystemCall::Close, NameOf(file), std::nullopt});
  // A close that fails still gives the handle back, as close(2) does.
  const files::SystemStatus closed = inner_.Close(file);
  handle_names_.erase(file.value);
  return failure != 0 ? files::SystemStatus{failure} : closed;
}

files::SystemStatus FaultInjector::Rename(const std::string& from, const std::string& to) {
  if (const int failure = Admit({SystemCall::Rename, from + " -> " + to, std::nullopt})) {
    return {failure};
  }
  return inner_.Rename(from, to);
}

files::SystemStatus FaultInjector::Remove(const std::string& name) {
  if (const int failure = Admit({SystemCall::Remove, name, std::nullopt})) return {failure};
  return inner_.Remove(name);
}

files::SystemStatus FaultInjector::SyncFolder() {
  if (const int failure = Admit({SystemCall::SyncFolder, ".", std::nullopt})) return {failure};
  return inner_.SyncFolder();
}

}  // namespace tileswap::testing
