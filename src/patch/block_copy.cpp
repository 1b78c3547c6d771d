#include "patch/call_sites.h"
#include "patch/operations.h"
#include "patch/patch_region.h"

namespace tileswap::patch {

namespace {
constexpr std::string_view kProgressBar = "[                       ]";
constexpr int kBlocksPerDot = 11;
}  // namespace

void CopyWithProgress(console::TextConsole& console, files::FileChannels& files) {
  const int bar_row = console.Row();
  const int bar_column = console.Column();
  console.Print(kProgressBar);
  console.Locate(bar_row, bar_column + 1, site::kBarLocate);
  int dot_counter = 0;
  for (int block = 1; block <= kBlockCount; ++block) {
    // The dot of every 11th block comes before that block is read, so a stop
    // request takes effect there with the blocks before it copied.
    if (++dot_counter >= kBlocksPerDot) {
      dot_counter = 0;
      console.Print(".");
    }
    const auto bytes = files.Read(kSourceChannel, kBlockSize, site::kCopyRead);
    files.Write(kTargetChannel, bytes, site::kCopyWrite);
  }
  console.NewLine();
  console.NewLine();
}

}  // namespace tileswap::patch
