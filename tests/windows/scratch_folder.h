// A fresh, empty folder that is the current folder for as long as it lives;
// the previous current folder comes back, and the folder goes, at its end.
#pragma once

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace tileswap::testing {

class ScratchFolder {
 public:
  ScratchFolder() : previous_(std::filesystem::current_path()) {
    static std::atomic<int> counter{0};
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    for (;;) {
      path_ = temporary / ("tileswap-win-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(counter++));
      if (std::filesystem::create_directory(path_)) break;
    }
    std::filesystem::current_path(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    // Read-only files made by a test would stop the removal.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

}  // namespace tileswap::testing
