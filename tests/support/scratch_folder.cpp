/*
 * Makes uniquely named folders under the system's temporary folder and removes them with their
 * contents, and lets a scratch folder be the current folder for its lifetime. FolderNames lists a
 * folder's entries in sorted order.
 */
#include "support/scratch_folder.h"

#include <algorithm>
#include <random>
#include <string>
#include <system_error>

namespace tileswap::testing {

TemporaryFolder::TemporaryFolder() {
  const std::filesystem::path temporary = std::filesystem::temp_directory_path();
  std::random_device random;
  do {
    path_ = temporary / ("tileswap-test-" + std::to_string(random()));
  } while (!std::filesystem::create_directory(path_));
}

TemporaryFolder::~TemporaryFolder() {
  // The error-code overloads keep the destructor from throwing.
  std::error_code ignored;
  // A read-only entry that a test made would stop the removal on Windows.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    // Links are skipped so that adding write permission never reaches their targets.
    if (entry.is_symlink(ignored)) continue;
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

ScratchFolder::ScratchFolder() : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder_.Path());
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // previous_ is declared before folder_, so it is captured before the folder exists; this body
  // runs before folder_ is destroyed, so the folder is no longer current when it is removed.
  std::filesystem::current_path(previous_, ignored);
}

std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Directory iteration order is unspecified, hence the sort.
  std::ranges::sort(names);
  return names;
}

}  // namespace tileswap::testing
