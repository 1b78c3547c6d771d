// The fixed stretch of the game archive that is exchanged, and the three
// files that take part.
#pragma once

#include <cstdint>
#include <string_view>

namespace tileswap::patch {

inline constexpr int kBlockSize = 1024;
inline constexpr int kBlockCount = 260;
inline constexpr std::int32_t kRegionStartBlock = 15872;
inline constexpr std::int32_t kRegionStart = kRegionStartBlock * kBlockSize;
inline constexpr std::int32_t kRegionLength = kBlockCount * kBlockSize;
static_assert(kRegionStart == 16'252'928 && kRegionLength == 266'240);

inline constexpr std::string_view kGameArchive = "DUKE3D.GRP";
inline constexpr std::string_view kImpDataFile = "TILESWAP.DA1";
inline constexpr std::string_view kBackupFile = "TILESWAP.DA2";

// Channel 1 is always the source of a copy, channel 2 the target.
inline constexpr int kSourceChannel = 1;
inline constexpr int kTargetChannel = 2;

// The modification date and time the archive carries after every write.
inline constexpr std::string_view kFrozenDate = "04-19-1996";
inline constexpr std::string_view kFrozenTime = "13:30:30";

}  // namespace tileswap::patch
