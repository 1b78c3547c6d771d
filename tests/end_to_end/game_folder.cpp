/*
 * Helpers for end-to-end tests over a game folder on disk: building archive bytes, writing,
 * reading and timing files by name, running the program there, and comparing bytes. A GameFolder
 * either owns a temporary folder or points at an existing path, and every file operation joins a
 * name to Path(). Because owned_ is declared before path_, it is built first and path_ can take
 * its path.
 */
#include "end_to_end/game_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tileswap::end_to_end {

Bytes WithRegion(Bytes archive, const Bytes& region) {
  // The archive grows only when the region would reach past its end. For example, an archive of
  // kRegionStart bytes grows to kRegionEnd when given a region of kRegionLength.
  if (archive.size() < kRegionStart + region.size()) archive.resize(kRegionStart + region.size());
  std::copy(region.begin(), region.end(), archive.begin() + kRegionStart);
  return archive;
}

GameFolder::GameFolder() : owned_(std::in_place), path_(owned_->Path()) {}

GameFolder::GameFolder(std::filesystem::path existing) : path_(std::move(existing)) {}

void GameFolder::Write(const std::string& name, const Bytes& bytes) {
  testing::WriteWholeFile(Path() / name, bytes);
}

Bytes GameFolder::Read(const std::string& name) const {
  // A missing name or a directory fails here with a message naming the file.
  if (!std::filesystem::is_regular_file(Path() / name)) throw std::runtime_error("no " + name);
  return testing::ReadWholeFile(Path() / name);
}

bool GameFolder::Has(const std::string& name) const {
  // symlink_status counts a dangling symbolic link as present.
  return std::filesystem::exists(std::filesystem::symlink_status(Path() / name));
}

std::vector<std::string> GameFolder::Names() const {
  return testing::FolderNames(Path());
}

std::time_t GameFolder::Modified(const std::string& name) const {
  struct stat status {};
  if (::stat((Path() / name).c_str(), &status) != 0) throw std::runtime_error("no " + name);
  // Only whole seconds are kept, matching SetTimes, which always sets zero nanoseconds.
  return status.st_mtim.tv_sec;
}

void GameFolder::SetTimes(const std::string& name, std::time_t when) {
  // The first entry is the access time and the second the modification time; flag 0 follows
  // symbolic links.
  const timespec times[2] = {{when, 0}, {when, 0}};
  if (::utimensat(AT_FDCWD, (Path() / name).c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot set the times of " + name);
  }
}

PipedRun GameFolder::Run(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& launcher) const {
  PipedProgram program(arguments, Path(), std::nullopt, false, launcher);
  return program.Finish();
}

std::string PlainScreen(const std::vector<std::string>& rows) {
  std::string text;
  for (const auto& row : rows)
    text += row + "\n";
  return text;
}

::testing::AssertionResult SameBytes(const Bytes& actual, const Bytes& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << actual.size() << " bytes where " << expected.size() << " were expected";
  }
  // This is reached only with equal sizes, so in1 is the first differing byte: a difference at
  // index 3 reports "byte 3".
  const auto difference = std::ranges::mismatch(actual, expected).in1 - actual.begin();
  return ::testing::AssertionFailure() << "differs first at byte " << difference;
}

}  // namespace tileswap::end_to_end
