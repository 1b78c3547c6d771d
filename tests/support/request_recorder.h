// A wrapper that records every request made of the file system beneath it,
// with the file it concerns, before passing it on: what the tests read the
// channels' and the operations' requests from.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "support/forwarding_file_system.h"

namespace tileswap::testing {

// "list", "probe", "open", "create", "read", "write", "stamp", "sync",
// "close", "rename", "remove", "sync-folder", "claim".
std::string CallName(files::SystemCall call);
// The request in a line: "open DUKE3D.GRP ReadWrite", "read DATA 5 at 10",
// "stamp DATA now", "rename A B", "sync-folder".
std::string Describe(const Request& request);

class RequestRecorder final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

  // Told of every request, with its number counted from 1, before it is
  // passed on.
  std::function<void(int number, const Request& request)> observer;

  const std::vector<Request>& Requests() const { return requests_; }
  int Count(files::SystemCall call) const;
  // The requests from the `from`th on (counted from 0), described.
  std::vector<std::string> Log(std::size_t from = 0) const;
  // The requests of one kind, described.
  std::vector<std::string> Log(files::SystemCall call) const;

 private:
  std::optional<Fault> Admit(const Request& request) override;

  std::vector<Request> requests_;
};

}  // namespace tileswap::testing
