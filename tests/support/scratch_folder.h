// Fresh, empty folders for tests on real files: a temporary folder, and a
// scratch folder that is also the current folder for as long as it lives.
// Each goes, with all in it, at its end; the previous current folder comes
// back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tileswap::testing {

class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return folder_.Path(); }

 private:
  std::filesystem::path previous_;
  TemporaryFolder folder_;
};

// The names of `folder`'s entries, sorted.
std::vector<std::string> FolderNames(const std::filesystem::path& folder = ".");

}  // namespace tileswap::testing
