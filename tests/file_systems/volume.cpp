/*
 * Builds a real file system for a test and mounts it in one of four ways. A sparse image file is
 * sized and formatted by the make tool, which runs as a child process. The image is then mounted
 * by mount(2) through a loop device, by a forked FUSE driver given a loop device or the image, or
 * as a memory disk with no image. The constructor mounts read-write once. MountAgain either
 * remounts a memory disk in place or calls Unmount and then Mount, which set mounted_, read_only_
 * and driver_ for each other and for the destructor. Shortfalls of the machine are thrown as
 * Unavailable and tool failures as std::runtime_error.
 */
#include "file_systems/volume.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "support/child_process.h"

namespace tileswap::file_systems {

namespace {

// Reads errno when called, so it has to run before any other system call can change errno. For
// example, Reason("mounting vfat") gives "mounting vfat: " followed by the C library's message for
// the current errno.
std::string Reason(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Where Debian keeps the tools, whatever the PATH of the test says.
std::optional<std::filesystem::path> FindTool(const std::string& name) {
  // The folders are searched in this fixed order, so a tool present in both /usr/sbin and /bin is
  // taken from /usr/sbin. X_OK requires the file to be executable by this process, not merely
  // present.
  for (const char* folder : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// Unlike FindTool, a missing tool is not an empty result here but an Unavailable exception, which
// reports a machine shortfall.
std::filesystem::path Tool(const std::string& name) {
  const auto path = FindTool(name);
  if (!path) throw Unavailable("needs " + name + ", which this machine lacks");
  return *path;
}

// status stays -1 unless a finished run fills it in from testing::WaitForChild.
struct ToolRun {
  int status = -1;
  std::string output;  // standard output and error together
};

// Runs `texts` in `folder` to its end.
ToolRun RunTool(std::vector<std::string> texts, const std::filesystem::path& folder) {
  // The argument vector and the folder text are prepared in the parent before the fork; the child
  // only hands them to StartInChild.
  const testing::ExecStrings argv(std::move(texts));
  const std::string folder_text = folder.string();
  int output[2];
  // One pipe carries both the standard output and the standard error of the child.
  if (::pipe(output) != 0) testing::FailHarness("pipe");
  const pid_t child = ::fork();
  if (child < 0) testing::FailHarness("fork");
  // In the child, standard input comes from /dev/null, and both output streams go to the pipe's
  // write end.
  if (child == 0) {
    ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(output[1], STDERR_FILENO);
    testing::StartInChild(folder_text.c_str(), argv.Data());
  }
  ::close(output[1]);
  ToolRun run;
  // The parent closed its own write end just above, so end of file arrives once the child's copies
  // close. Without that close, ReadToEnd would never return. Reading to the end before waiting
  // keeps a tool with long output from blocking on a full pipe.
  testing::ReadToEnd(output[0], run.output);
  ::close(output[0]);
  run.status = testing::WaitForChild(child);
  return run;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  // Only the first 2000 characters are kept, which bounds the size of exception messages quoting a
  // log. A file that cannot be opened contributes nothing.
  return text.str().substr(0, 2000);
}

// Whether `target` is a mount point of this mount namespace.
bool IsMounted(const std::filesystem::path& target) {
  // Each mountinfo line starts with the mount ID, the parent ID, major:minor, the root and the
  // mount point. Only the fifth field is compared, as text, with the target.
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mount_point;
    fields >> id >> parent >> device >> root >> mount_point;
    if (mount_point == target.string()) return true;
  }
  return false;
}

// A loop device for an image, detached by the kernel once the last user
// (this object, a mount, a FUSE driver) lets go of it.
class LoopDevice {
 public:
  explicit LoopDevice(const std::filesystem::path& image) {
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) throw Unavailable(Reason("no loop devices: /dev/loop-control"));
    const int backing = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    if (backing < 0) {
      ::close(control);
      testing::FailHarness("opening the image");
    }
    // A free device may be taken by another process before it is bound
    // here; the next free one is tried then.
    for (int attempt = 0; attempt < 20 && device_ < 0; ++attempt) {
      // LOOP_CTL_GET_FREE returns the number of a free loop device. If that fails, or the device
      // cannot be opened, the search stops and the constructor throws below.
      const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
      if (number < 0) break;
      path_ = "/dev/loop" + std::to_string(number);
      const int device = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
      if (device < 0) break;
      // LOOP_CONFIGURE binds the backing file and sets the flags in one call. LO_FLAGS_AUTOCLEAR
      // makes the kernel detach the device after its last user lets go, so this class never
      // detaches it itself.
      loop_config config{};
      config.fd = static_cast<__u32>(backing);
      config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
      // Only EBUSY, meaning another process bound the device first, leads to another attempt. Any
      // other error ends the search, and at most 20 attempts are made.
      if (::ioctl(device, LOOP_CONFIGURE, &config) == 0) {
        device_ = device;
      } else {
        ::close(device);
        if (errno != EBUSY) break;
      }
    }
    // The message is built before the closes below, which could overwrite errno. path_ names the
    // last device tried, or is empty if no number was obtained.
    const std::string failure = device_ < 0 ? Reason("no loop device: " + path_) : "";
    ::close(backing);
    ::close(control);
    if (device_ < 0) throw Unavailable(failure);
  }
  // Closing drops only this object's hold. A mount or a FUSE driver still using the device keeps
  // it bound.
  ~LoopDevice() { ::close(device_); }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int device_ = -1;
};

}  // namespace

// Runs the checks in order and returns the first shortfall: the mount namespace, root, the make
// tool if one is listed, the FUSE driver program, and then whether /dev/loop-control and /dev/fuse
// can be opened.
std::optional<std::string> WhatIsMissing(const FileSystemKind& kind) {
  if (const auto why = end_to_end::WhyMountsAreUnavailable()) return *why;
  if (::geteuid() != 0) return std::string("needs root to make and mount file systems");
  if (!kind.make.empty() && !FindTool(kind.make.front())) {
    return "needs " + kind.make.front() + ", which this machine lacks";
  }
  const bool fuse = kind.driver == Driver::FuseOnDevice || kind.driver == Driver::FuseOnImage;
  if (fuse && !FindTool(kind.type_or_driver)) {
    return "needs " + kind.type_or_driver + ", which this machine lacks";
  }
  // Only Kernel and FuseOnDevice use a loop device; FuseOnImage hands the driver the image file
  // itself.
  if (kind.driver == Driver::Kernel || kind.driver == Driver::FuseOnDevice) {
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) return Reason("no loop devices: /dev/loop-control");
    ::close(control);
  }
  if (fuse) {
    const int device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (device < 0) return Reason("no FUSE: /dev/fuse");
    ::close(device);
  }
  return std::nullopt;
}

// work_ is declared before image_ and root_, so its Path is ready when those two are initialised.
Volume::Volume(const FileSystemKind& kind)
    : kind_(kind), image_(work_.Path() / "image"), root_(work_.Path() / "mounted") {
  std::filesystem::create_directory(root_);
  if (kind_.driver != Driver::MemoryDisk) {
    // O_EXCL turns a leftover image into an error. ftruncate then gives a sparse file of
    // image_bytes, which takes no disk space until it is written.
    const int image = ::open(image_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (image < 0) testing::FailHarness("creating the image");
    const int sized = ::ftruncate(image, static_cast<off_t>(kind_.image_bytes));
    ::close(image);
    if (sized != 0) testing::FailHarness("sizing the image");
    std::vector<std::string> make = kind_.make;
    // The tool name is replaced by its full path, and the image path is appended after the listed
    // arguments. For example, {"mkfs.vfat", "-F", "32"} found in /usr/sbin runs as
    // /usr/sbin/mkfs.vfat -F 32 <work>/image.
    make.front() = Tool(make.front()).string();
    make.push_back(image_.string());
    const ToolRun made = RunTool(make, work_.Path());
    if (made.status != 0) {
      throw std::runtime_error(kind_.make.front() + " ended with " + std::to_string(made.status) +
                               ": " + made.output);
    }
  }
  // A memory disk skips the image entirely and is created by Mount.
  Mount(false);
}

Volume::~Volume() {
  // MNT_DETACH lets the unmount succeed even while files under root_ are still open. The memory
  // disk is not unmounted here.
  if (mounted_ && kind_.driver != Driver::MemoryDisk) ::umount2(root_.c_str(), MNT_DETACH);
  // A driver that is still running is sent SIGTERM and then reaped.
  if (driver_ > 0) {
    ::kill(driver_, SIGTERM);
    testing::WaitForChild(driver_);
  }
}

void Volume::MountAgain(bool read_only) {
  if (kind_.driver == Driver::MemoryDisk) {
    // MS_REMOUNT changes the flags of the existing tmpfs, so its contents survive, which an
    // unmount would lose.
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (read_only ? MS_RDONLY : 0);
    if (::mount(nullptr, root_.c_str(), nullptr, flags, nullptr) != 0) {
      testing::FailHarness("remounting the memory disk");
    }
    return;
  }
  // Unmount waits for a FUSE driver to end before Mount starts a new one.
  Unmount();
  Mount(read_only);
}

void Volume::Mount(bool read_only) {
  // Stored first so that Unmount can later tell whether a nonzero driver status is tolerated.
  read_only_ = read_only;
  switch (kind_.driver) {
    case Driver::MemoryDisk: {
      memory_disk_.emplace(end_to_end::Mount::MemoryDisk(root_, kind_.image_bytes));
      if (memory_disk_->Failure()) throw Unavailable(*memory_disk_->Failure());
      mounted_ = true;
      return;
    }
    case Driver::Kernel: {
      // The LoopDevice is destroyed when this case ends. After a successful mount, autoclear keeps
      // the device bound until the unmount.
      const LoopDevice device(image_);
      if (::mount(device.Path().c_str(), root_.c_str(), kind_.type_or_driver.c_str(),
                  read_only ? MS_RDONLY : 0, nullptr) != 0) {
        const std::string why = Reason("mounting " + kind_.type_or_driver);
        // EPERM, EACCES and ENODEV (no such file system type in the kernel) mean the machine
        // refuses, so they surface as Unavailable. Any other error is a failure.
        if (errno == EPERM || errno == EACCES || errno == ENODEV) throw Unavailable(why);
        throw std::runtime_error(why);
      }
      mounted_ = true;
      return;
    }
    case Driver::FuseOnDevice:
    case Driver::FuseOnImage: {
      std::optional<LoopDevice> device;
      // Only FuseOnDevice gets a loop device. It stays open in this scope until the wait below
      // sees the mount.
      if (kind_.driver == Driver::FuseOnDevice) device.emplace(image_);
      // The arguments are, in order: the driver's full path, the read-only or read-write options,
      // the source (the loop device path or the image), and the mount point.
      std::vector<std::string> texts = {Tool(kind_.type_or_driver).string()};
      const auto& options = read_only ? kind_.read_only_options : kind_.read_write_options;
      texts.insert(texts.end(), options.begin(), options.end());
      texts.push_back(device ? device->Path() : image_.string());
      texts.push_back(root_.string());
      const testing::ExecStrings argv(std::move(texts));
      const std::string log = (work_.Path() / "driver.log").string();
      const std::string folder = work_.Path().string();
      driver_ = ::fork();
      if (driver_ < 0) testing::FailHarness("fork");
      if (driver_ == 0) {
        // A test that dies takes its driver, and with it the mount, along.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
        // Each mount truncates driver.log. The errors below and in Unmount quote from it.
        const int log_file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(log_file, STDOUT_FILENO);
        ::dup2(log_file, STDERR_FILENO);
        testing::StartInChild(folder.c_str(), argv.Data());
      }
      // The loop device is held open until the driver has it; the pause
      // between looks only spares the processor.
      while (!IsMounted(root_)) {
        int status = 0;
        // A driver that exits before the mount appears is reaped here, and driver_ is reset to -1.
        // As a result, neither Unmount nor the destructor waits on it again.
        if (::waitpid(driver_, &status, WNOHANG) == driver_) {
          driver_ = -1;
          throw std::runtime_error(kind_.type_or_driver + " did not mount: " + ReadText(log));
        }
        ::usleep(2000);
      }
      mounted_ = true;
      return;
    }
  }
}

void Volume::Unmount() {
  // Flags of 0 make a busy mount fail, and the harness then stops instead of leaving the mount in
  // place.
  if (::umount2(root_.c_str(), 0) != 0) testing::FailHarness("unmounting");
  mounted_ = false;
  if (driver_ > 0) {
    // The FUSE driver writes what it still holds and ends. Read-only, it
    // has nothing to write, and fusefat then ends with 255 all the same.
    const int status = testing::WaitForChild(std::exchange(driver_, -1));
    if (status != 0 && !read_only_) {
      throw std::runtime_error(kind_.type_or_driver + " ended with " + std::to_string(status) +
                               ": " + ReadText(work_.Path() / "driver.log"));
    }
  }
}

}  // namespace tileswap::file_systems
