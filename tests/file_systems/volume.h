// A real file system for one test: made in a sparse image file in a
// temporary folder and mounted inside the test's private mount namespace,
// by the kernel through a loop device, by a FUSE driver (on a loop device,
// as a partition is, or on the image itself), or a memory disk. It is
// unmounted and mounted again between the checks, so that what a run left
// is read from the file system and not from a cache.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "end_to_end/private_mount.h"
#include "support/scratch_folder.h"

namespace tileswap::file_systems {

// How a kind of file system gets mounted.
enum class Driver {
  Kernel,        // mount(2) of a loop device
  FuseOnDevice,  // a FUSE driver given a loop device
  FuseOnImage,   // a FUSE driver given the image file
  MemoryDisk,    // tmpfs, no image
};

struct FileSystemKind {
  const char* name;  // also the test's name
  Driver driver;
  std::size_t image_bytes;
  // The program that makes the file system, and its arguments before the
  // image's path.
  std::vector<std::string> make;
  // Kernel: the type for mount(2). FUSE: the driver's program.
  std::string type_or_driver;
  // FUSE: the driver's arguments, which keep it in the foreground, before
  // the source and the mount point; read-write and read-only.
  std::vector<std::string> read_write_options;
  std::vector<std::string> read_only_options;
};

// What this machine lacks to mount `kind` (a tool, loop devices, /dev/fuse,
// the right to mount), or nothing.
std::optional<std::string> WhatIsMissing(const FileSystemKind& kind);

// Thrown where the machine refuses what WhatIsMissing could not foresee
// (the kernel knows no such file system, mounting is forbidden).
class Unavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Volume {
 public:
  // Makes the file system and mounts it read-write. Throws Unavailable, or
  // std::runtime_error when a tool fails.
  explicit Volume(const FileSystemKind& kind);
  ~Volume();
  Volume(const Volume&) = delete;
  Volume& operator=(const Volume&) = delete;

  // The mount point.
  const std::filesystem::path& Root() const { return root_; }
  // Unmounts (the FUSE driver has ended, everything is written) and mounts
  // again. A memory disk, which keeps nothing once unmounted, is remounted
  // in place.
  void MountAgain(bool read_only);

 private:
  void Mount(bool read_only);
  void Unmount();

  const FileSystemKind& kind_;
  testing::TemporaryFolder work_;
  std::filesystem::path image_;
  std::filesystem::path root_;
  std::optional<end_to_end::Mount> memory_disk_;
  bool mounted_ = false;
  bool read_only_ = false;
  pid_t driver_ = -1;  // the FUSE driver, in the foreground
};

}  // namespace tileswap::file_systems
