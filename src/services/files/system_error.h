// What the system answers a request of the file system seam: a value, or
// one SystemError. That one value travels unchanged from the system call
// (where system_errors makes it from errno or GetLastError through the
// platform's table) up to the file channels, which end the run with it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tileswap::files {

// The kinds of request the seam serves, one per method of FileSystem: what
// a failure's number may depend on, and what test doubles name requests by.
enum class SystemCall {
  ListFolder,
  Probe,
  Open,
  Create,
  Read,
  Write,
  SetModified,
  ReadModified,
  SetModifiedByName,
  ReadModifiedByName,
  Sync,
  Close,
  Rename,
  Remove,
  SyncFolder,
  ClaimFolder,
  ClaimFile,
};

// A request that failed.
struct SystemError {
  int number;  // the kind of failure, as the fatal report shows it (error::)
  SystemCall call;
  std::string system_message = {};  // the system's own words; empty when it gave none
  // The failure was that an entry of the name asked for exists already.
  bool name_taken = false;
};

// A value, or the SystemError of the request that should have given it.
template <typename T>
class Result {
 public:
  Result(T value) : answer_(std::in_place_index<0>, std::move(value)) {}
  Result(SystemError error) : answer_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return answer_.index() == 0; }
  T& operator*() { return std::get<0>(answer_); }
  const T& operator*() const { return std::get<0>(answer_); }
  T* operator->() { return &std::get<0>(answer_); }
  const T* operator->() const { return &std::get<0>(answer_); }
  // The value, or `otherwise` after a failure.
  T value_or(T otherwise) const { return ok() ? **this : std::move(otherwise); }
  const SystemError& error() const { return std::get<1>(answer_); }

 private:
  std::variant<T, SystemError> answer_;
};

// No value: done, or the SystemError.
template <>
class Result<void> {
 public:
  Result() = default;
  Result(SystemError error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  const SystemError& error() const { return *error_; }

 private:
  std::optional<SystemError> error_;
};
using Status = Result<void>;

// The first failure of two requests that were both made: `first`'s, if any.
inline Status FirstFailure(Status first, Status second) {
  return first.ok() ? std::move(second) : std::move(first);
}

}  // namespace tileswap::files
