// How the channels spell and find file names: the folder's entries are
// matched without regard to ASCII case, as the files were named on the
// system the game came from, while the folder itself may tell cases apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/files/file_system.h"

namespace tileswap::files {

// The longest name that a channel passes on; longer names are cut.
inline constexpr std::size_t kMaxNameLength = 255;

// The name a channel asks the system for: upper-cased and cut to 255 bytes.
// Empty when the name is empty or holds a wild card ("*", "?").
std::optional<std::string> ChannelFileName(std::string_view name);

// The entry of the current folder that a name stands for, if it is an
// ordinary file.
struct FoundFile {
  std::optional<std::string> entry;  // empty: no ordinary file of that name
  // Without an entry: the folder lists the name in another spelling that
  // could not be looked at (a failing disk, a dangling link, or gone since).
  bool unseen_spelling = false;
};

// The entry that the folder lists spelled exactly as `name` first, else the
// byte-wise smallest one that equals it ignoring case, so every call picks
// the same. Where the folder cannot be listed, the exact spelling if it is
// an ordinary file; else the listing's failure.
Result<FoundFile> FindOrdinaryFile(FileSystem& system, const std::string& name);

}  // namespace tileswap::files
