// File systems mounted for one test: a small memory disk that can run full,
// or a folder made read-only. The test process first enters a mount
// namespace of its own, so nothing it mounts is seen outside it and its
// children. Where the machine does not allow this (no privilege, or a
// container that forbids it), the reason is given and the test is skipped.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tileswap::end_to_end {

// Enters a private mount namespace (once per process). The reason when this
// process may not mount, or nothing.
std::optional<std::string> WhyMountsAreUnavailable();

// A mount on `target` for the lifetime of the object.
class Mount {
 public:
  // A memory file system of `bytes` on `target`.
  static Mount MemoryDisk(const std::filesystem::path& target, std::size_t bytes);
  // `target` itself again, read-only.
  static Mount ReadOnlyView(const std::filesystem::path& target);

  Mount(Mount&& other) noexcept;
  Mount& operator=(Mount&&) = delete;
  ~Mount();

  // The reason the mount failed, or nothing when it stands.
  const std::optional<std::string>& Failure() const { return failure_; }

 private:
  explicit Mount(std::filesystem::path target) : target_(std::move(target)) {}

  std::filesystem::path target_;
  bool mounted_ = false;
  std::optional<std::string> failure_;
};

// Fills the file system of `folder` with a file `name` until only about
// `bytes_left` bytes are free.
void FillLeaving(const std::filesystem::path& folder, const std::string& name,
                 std::size_t bytes_left);

}  // namespace tileswap::end_to_end
