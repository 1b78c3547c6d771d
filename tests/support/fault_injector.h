// A file system that passes every request on to another one and counts
// them, and that can make one of them go wrong: fail with a chosen errno
// (as the program's table translates it for that kind of call), fail from
// that request on, or stop the machine there. A run is swept by counting
// its requests once and then failing each one in turn.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "services/files/file_system.h"
#include "services/files/system_errors.h"

namespace tileswap::testing {

// The machine stopped in the middle of the run. Nothing in the program
// catches it, so the run ends without its end-of-run cleanup, as when the
// process is killed or the power goes.
struct SimulatedCrash {};

// One request as the injector saw it.
struct SystemRequest {
  files::SystemCall call;
  std::string name;  // the file it concerns, by the name it was opened under
  std::optional<files::ChannelAccess> access;  // for opens
};

class FaultInjector final : public files::FileSystem {
 public:
  explicit FaultInjector(files::FileSystem& inner) : inner_(inner) { requests_.reserve(2048); }

  // The `nth` request (counted from 1) fails with `errno_value`; each call
  // adds one failing request. A full disk (ENOSPC) on a write of some bytes
  // writes only half of them and reports success, as a disk that runs full
  // part-way does.
  void FailAt(int nth, int errno_value);
  // The `nth` request and every one after it fail: a disk that has gone bad.
  void FailFrom(int nth, int errno_value);
  // The machine stops just before the `nth` request is made.
  void CrashAt(int nth);

  // Told of every request, with its number, before it is served.
  std::function<void(int number, const SystemRequest& request)> observer;

  const std::vector<SystemRequest>& Requests() const { return requests_; }
  // The error number that the first failing request gave (61 for a short
  // write), once a fault was injected.
  std::optional<int> InjectedNumber() const { return injected_number_; }
  // The first request that a fault hit, counted from 1.
  std::optional<int> FaultedRequest() const { return faulted_request_; }

  files::SystemResult<std::vector<std::string>> ListFolder() override;
  files::EntryKind Probe(const std::string& name) override;
  files::SystemResult<files::FileHandle> OpenExisting(const std::string& name,
                                                      files::ChannelAccess access) override;
  files::SystemResult<files::FileHandle> CreateExclusive(const std::string& name) override;
  files::SystemResult<std::size_t> ReadAt(files::FileHandle file, std::span<std::byte> into,
                                          std::int64_t offset) override;
  files::SystemResult<std::size_t> WriteAt(files::FileHandle file, std::span<const std::byte> bytes,
                                           std::int64_t offset) override;
  files::SystemStatus SetModified(files::FileHandle file, std::optional<std::time_t> when) override;
  files::SystemStatus Sync(files::FileHandle file) override;
  files::SystemStatus Close(files::FileHandle file) override;
  files::SystemStatus Rename(const std::string& from, const std::string& to) override;
  files::SystemStatus Remove(const std::string& name) override;
  files::SystemStatus SyncFolder() override;

 private:
  // Counts the request and gives the error number it is to fail with, or 0
  // to serve it; throws SimulatedCrash at the crash point.
  int Admit(SystemRequest request);
  const std::string& NameOf(files::FileHandle file) const;

  files::FileSystem& inner_;
  std::vector<SystemRequest> requests_;
  std::map<int, std::string> handle_names_;
  // The errno of each failing request by its number; from `fail_from_` on
  // every request fails with `fail_from_errno_`.
  std::map<int, int> fail_at_;
  int fail_from_ = 0;
  int fail_from_errno_ = 0;
  int errno_now_ = 0;  // of the request being served
  int crash_at_ = 0;
  std::optional<int> injected_number_;
  std::optional<int> faulted_request_;
};

}  // namespace tileswap::testing
