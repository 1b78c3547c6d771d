// The add and restore operations and the pieces they are made of.
#pragma once

#include "services/console/text_console.h"
#include "services/fatal/run_end.h"
#include "services/files/file_channels.h"

namespace tileswap::patch {

// How an operation that returned went: done, or stopped before opening
// anything because a file it needs is missing.
enum class Outcome { Done, FileMissing };

// Writes the replacement bitmaps into the archive's region, saving the
// region's bytes into the backup file first when there is none yet.
Outcome AddImps(console::TextConsole& console, files::FileChannels& files);

// Writes the backup file's bytes back into the archive's region.
Outcome RestoreTroopers(console::TextConsole& console, files::FileChannels& files);

// Copies the region's 260 blocks from channel 1 to channel 2 under a
// bracketed bar that gains a dot every 11th block.
void CopyWithProgress(console::TextConsole& console, files::FileChannels& files);

// Closes the archive's channel 2 so that the archive's modification time
// reads the frozen date and time.
void CloseWithFrozenStamp(files::FileChannels& files, CallSite close_location);

}  // namespace tileswap::patch
