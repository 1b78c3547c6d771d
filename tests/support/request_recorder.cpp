/*
 * Records each file-system request in order and describes requests as one-line texts that tests
 * compare against. Admit is the hook each request reaches: it appends the request, tells the
 * optional observer, and never returns a fault. Count and both Log overloads read the recorded
 * list, the logs through Describe, which starts with CallName's short word and adds the fields
 * that matter for that kind of call.
 */
#include "support/request_recorder.h"

#include <algorithm>

namespace tileswap::testing {

using files::SystemCall;

std::string CallName(SystemCall call) {
  switch (call) {
    case SystemCall::ListFolder:
      return "list";
    case SystemCall::Probe:
      return "probe";
    case SystemCall::Open:
      return "open";
    case SystemCall::Create:
      return "create";
    case SystemCall::Read:
      return "read";
    case SystemCall::Write:
      return "write";
    case SystemCall::SetModified:
      return "stamp";
    case SystemCall::ReadModified:
      return "read-stamp";
    case SystemCall::SetModifiedByName:
      return "stamp-by-name";
    case SystemCall::ReadModifiedByName:
      return "read-stamp-by-name";
    case SystemCall::Sync:
      return "sync";
    case SystemCall::Close:
      return "close";
    case SystemCall::Rename:
      return "rename";
    case SystemCall::Remove:
      return "remove";
    case SystemCall::SyncFolder:
      return "sync-folder";
    case SystemCall::ClaimFolder:
      return "claim";
    case SystemCall::ClaimFile:
      return "claim-file";
  }
  // Reached only for a value outside the enumerators listed above.
  return "?";
}

namespace {

std::string AccessName(files::ChannelAccess access) {
  switch (access) {
    case files::ChannelAccess::ReadWrite:
      return "ReadWrite";
    case files::ChannelAccess::WriteOnly:
      return "WriteOnly";
    case files::ChannelAccess::ReadOnly:
      return "ReadOnly";
  }
  return "?";
}

}  // namespace

std::string Describe(const Request& request) {
  std::string text = CallName(request.call);
  // An empty name adds nothing, not even the space.
  if (!request.name.empty()) text += " " + request.name;
  switch (request.call) {
    case SystemCall::Open:
      return text + " " + AccessName(*request.access);
    case SystemCall::Read:
    case SystemCall::Write:
      // A Read on DATA of 5 bytes at offset 10 gives "read DATA 5 at 10".
      return text + " " + std::to_string(request.size) + " at " + std::to_string(request.offset);
    case SystemCall::SetModified:
    case SystemCall::SetModifiedByName:
      // A request without a stamp reads as "now"; a stamp of 42 on DATA gives "stamp DATA 42".
      return text + " " + (request.stamp ? std::to_string(*request.stamp) : std::string("now"));
    case SystemCall::Rename:
      return text + " " + request.new_name;
    default:
      return text;
  }
}

int RequestRecorder::Count(SystemCall call) const {
  // Matches on the call field alone, through the projection, whatever the other fields hold.
  return static_cast<int>(std::ranges::count(requests_, call, &Request::call));
}

std::vector<std::string> RequestRecorder::Log(std::size_t from) const {
  std::vector<std::string> lines;
  // A `from` at or past the end yields an empty log.
  for (std::size_t i = from; i < requests_.size(); ++i)
    lines.push_back(Describe(requests_[i]));
  return lines;
}

std::vector<std::string> RequestRecorder::Log(SystemCall call) const {
  std::vector<std::string> lines;
  for (const Request& request : requests_) {
    if (request.call == call) lines.push_back(Describe(request));
  }
  return lines;
}

std::optional<Fault> RequestRecorder::Admit(const Request& request) {
  requests_.push_back(request);
  // The number is the list's new size, so the first request is 1, and the request is already
  // recorded when the observer hears of it.
  if (observer) observer(static_cast<int>(requests_.size()), request);
  return std::nullopt;
}

}  // namespace tileswap::testing
