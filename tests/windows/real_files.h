// Small helpers for tests on the real files of a scratch folder: entries,
// attributes and modification times as Windows reports them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_folder.h"
#include "support/test_bytes.h"

namespace tileswap::testing {

inline bool AddAttributes(const std::filesystem::path& name, DWORD attributes) {
  const DWORD now = GetFileAttributesW(name.c_str());
  return now != INVALID_FILE_ATTRIBUTES &&
         SetFileAttributesW(name.c_str(), (now & ~FILE_ATTRIBUTE_NORMAL) | attributes);
}

// The modification time in 100-nanosecond ticks since 1601.
inline std::optional<std::uint64_t> ModifiedTicks(const std::filesystem::path& name) {
  const HANDLE file =
      CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  FILETIME modified{};
  const BOOL got = GetFileTime(file, nullptr, nullptr, &modified);
  CloseHandle(file);
  if (!got) return std::nullopt;
  return (std::uint64_t{modified.dwHighDateTime} << 32) | modified.dwLowDateTime;
}

inline constexpr std::uint64_t kTicksPerSecond = 10'000'000;
inline constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;

inline std::time_t TimeOfTicks(std::uint64_t ticks) {
  return static_cast<std::time_t>(static_cast<std::int64_t>(ticks / kTicksPerSecond) -
                                  kSecondsFrom1601To1970);
}

inline bool SetModified(const std::filesystem::path& name, std::time_t when) {
  const HANDLE file =
      CreateFileW(name.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const auto ticks =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(when) + kSecondsFrom1601To1970) *
      kTicksPerSecond;
  const FILETIME modified{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  const BOOL set = SetFileTime(file, nullptr, nullptr, &modified);
  CloseHandle(file);
  return set != 0;
}

// Whether this process is stopped by a read-only file. Wine run by root with
// its privileges is not (the file's mode does not stop root); the tests of
// read-only files are skipped there, unless TILESWAP_REQUIRE_READ_ONLY is
// set, as the test script sets it where it has dropped those privileges.
inline bool ReadOnlyFilesAreEnforced() {
  const std::filesystem::path probe = "READONLY.PRB";
  WriteWholeFile(probe, BytesOf("probe"));
  AddAttributes(probe, FILE_ATTRIBUTE_READONLY);
  const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool enforced = file == INVALID_HANDLE_VALUE;
  if (!enforced) CloseHandle(file);
  SetFileAttributesW(probe.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(probe.c_str());
  return enforced;
}

inline bool ReadOnlyTestsRequired() {
  return std::getenv("TILESWAP_REQUIRE_READ_ONLY") != nullptr;
}

// The local date and time of `when` as "YYYY-MM-DD HH:MM:SS", as Windows
// shows it (Explorer, dir): in the system's own time zone, by the zone's
// rules for that year, whatever the C runtime's TZ variable says.
inline std::string LocalText(std::time_t when) {
  const auto ticks =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(when) + kSecondsFrom1601To1970) *
      kTicksPerSecond;
  const FILETIME file_time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME universal{};
  if (!FileTimeToSystemTime(&file_time, &universal)) return "(no system time)";
  DYNAMIC_TIME_ZONE_INFORMATION zone{};
  GetDynamicTimeZoneInformation(&zone);
  TIME_ZONE_INFORMATION rules{};
  if (!GetTimeZoneInformationForYear(universal.wYear, &zone, &rules)) return "(no zone rules)";
  SYSTEMTIME local{};
  if (!SystemTimeToTzSpecificLocalTime(&rules, &universal, &local)) return "(no local time)";
  char text[32] = {};
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth,
                local.wDay, local.wHour, local.wMinute, local.wSecond);
  return text;
}

}  // namespace tileswap::testing
