/*
 * Builds the one-line message a failed run leaves on standard error from a ServiceFailure. The
 * error number is looked up in a fixed table of 21 short meanings. The action, the file, the call
 * site's purpose and the system's own words are then joined, and each empty part is left out.
 */
#include "front/error_line.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tileswap::front {

namespace {

constexpr std::string_view kProgramName = "tileswap";

// Searched in order by number: the first match gives the meaning, and a number not listed gives
// none.
constexpr std::array<std::pair<int, std::string_view>, 21> kMeanings = {{
    {error::kArgumentOutOfRange, "argument out of range"},
    {error::kOutOfMemory, "out of memory"},
    {error::kBadReadCount, "bad read count"},
    {error::kOutOfPaper, "out of paper"},
    {error::kInvalidRequest, "invalid request"},
    {error::kChannelNotOpen, "channel not open"},
    {error::kFileNotFound, "file not found"},
    {error::kChannelAlreadyOpen, "channel already open"},
    {error::kDeviceFailure, "device failure"},
    {error::kDiskFull, "disk full"},
    {error::kNegativePosition, "negative position"},
    {error::kBadFileName, "bad file name"},
    {error::kTooManyOpenFiles, "too many open files"},
    {error::kNoSuchDrive, "no such drive"},
    {error::kWriteProtectedOrLocked, "write-protected or locked"},
    {error::kDriveNotReady, "drive not ready"},
    {error::kDiskError, "disk error"},
    {error::kNotSameDevice, "not the same device"},
    {error::kAccessDenied, "access denied"},
    {error::kPathNotFound, "path not found"},
    {error::kSystemMemoryDamaged, "system memory damaged"},
}};

}  // namespace

std::string_view MeaningOf(int error_number) {
  const auto found =
      std::ranges::find(kMeanings, error_number, &std::pair<int, std::string_view>::first);
  // An empty view means no meaning, which makes ErrorLine leave out the parentheses.
  return found == kMeanings.end() ? std::string_view() : found->second;
}

std::string ErrorLine(const ServiceFailure& failure) {
  std::string line(kProgramName);
  line.append(": error ").append(std::to_string(failure.error_number));
  if (const auto meaning = MeaningOf(failure.error_number); !meaning.empty()) {
    line.append(" (").append(meaning).append(")");
  }
  const FailureDetail& detail = failure.detail;
  // Each part that is not empty gets one leading blank, so a missing part leaves no double space.
  // For example, "writing", "DUKE3D.GRP" and an empty purpose give "... (access denied) writing
  // DUKE3D.GRP".
  for (const std::string_view part :
       {std::string_view(detail.action), std::string_view(detail.file), failure.location.purpose}) {
    if (!part.empty()) line.append(" ").append(part);
  }
  // The system's words come last, after a colon, and only when present.
  if (!detail.system_message.empty()) line.append(": ").append(detail.system_message);
  return line;
}

}  // namespace tileswap::front
