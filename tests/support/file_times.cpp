/*
 * Converts between std::filesystem's file clock and time_t through system_clock, so tests read and
 * set real files' times in whole seconds.
 */
#include "support/file_times.h"

#include <chrono>

namespace tileswap::testing {

namespace {

std::chrono::system_clock::time_point Modified(const std::filesystem::path& path) {
  // The cast keeps the system clock's precision; to_time_t later drops any fraction, which
  // ModifiedOnAWholeSecond detects by comparing with floor.
  return std::chrono::time_point_cast<std::chrono::system_clock::duration>(
      std::chrono::file_clock::to_sys(std::filesystem::last_write_time(path)));
}

}  // namespace

std::time_t ModifiedTime(const std::filesystem::path& path) {
  return std::chrono::system_clock::to_time_t(Modified(path));
}

bool ModifiedOnAWholeSecond(const std::filesystem::path& path) {
  const auto modified = Modified(path);
  return modified == std::chrono::floor<std::chrono::seconds>(modified);
}

void SetModifiedTime(const std::filesystem::path& path, std::time_t when) {
  std::filesystem::last_write_time(
      path, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(when)));
}

}  // namespace tileswap::testing
