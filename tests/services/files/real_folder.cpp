/*
 * Gives the platform-independent half of a real folder: it puts entries into the current folder
 * and reads them back through the standard library and test helpers, never through the file system
 * under test. Platform subclasses add FIFOs, links and room limits.
 */
#include "real_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "support/file_times.h"

namespace tileswap::testing {

void RealFolder::PutFile(const std::string& name, const Bytes& bytes) {
  WriteWholeFile(name, bytes);
}

void RealFolder::PutFolder(const std::string& name) {
  std::filesystem::create_directory(name);
}

// symlink_status does not follow links, so a dangling link still counts as present. The error_code
// overload reports not_found instead of throwing.
bool RealFolder::Has(const std::string& name) {
  std::error_code ignored;
  return std::filesystem::symlink_status(name, ignored).type() !=
         std::filesystem::file_type::not_found;
}

Bytes RealFolder::Contents(const std::string& name) {
  return ReadWholeFile(name);
}

std::vector<std::string> RealFolder::Names() {
  return FolderNames();
}

std::time_t RealFolder::Modified(const std::string& name) {
  return ModifiedTime(name);
}

// Real files are stamped from the system clock, so the wall clock is the clock to compare against.
std::time_t RealFolder::Now() {
  return std::time(nullptr);
}

}  // namespace tileswap::testing
