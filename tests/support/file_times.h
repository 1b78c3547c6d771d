// The modification times of real files, read and set through the standard
// library, alike on every platform.
#pragma once

#include <ctime>
#include <filesystem>

namespace tileswap::testing {

// In whole seconds.
std::time_t ModifiedTime(const std::filesystem::path& path);
// Whether the time holds no fraction of a second.
bool ModifiedOnAWholeSecond(const std::filesystem::path& path);
void SetModifiedTime(const std::filesystem::path& path, std::time_t when);

}  // namespace tileswap::testing
