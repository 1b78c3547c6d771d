// The real program on the file systems players keep the game on, each made
// in an image file and mounted for the test: ext4, xfs and btrfs by the
// kernel, NTFS, exFAT and FAT32 by their FUSE drivers, and a memory disk.
// On each, one table of runs in plain mode. After every run: its status and
// lines; the region read by the name the folder lists, at once, as a game
// would; then, from the file system mounted anew, every byte, the archive's
// date and the folder's names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "end_to_end/game_folder.h"
#include "file_systems/volume.h"

namespace tileswap::file_systems {

// A file system's name in GoogleTest's messages (found by the argument's type).
void PrintTo(const FileSystemKind& kind, std::ostream* out) {
  *out << kind.name;
}

namespace {

using end_to_end::Bytes;
using end_to_end::GameFolder;
using end_to_end::kRegionEnd;
using end_to_end::kRegionLength;
using end_to_end::kRegionStart;
using end_to_end::LastLine;
using end_to_end::PatternBytes;
using end_to_end::PipedRun;
using end_to_end::SameBytes;
using end_to_end::Slice;
using end_to_end::WithRegion;

// The program, the FUSE drivers and the test read local time in one zone.
// FAT keeps local time, and fusefat reads a date in summer time an hour off,
// so the zone has none.
constexpr const char* kZone = "UTC0";
// The archive's date before a run: an even second, which FAT keeps exactly.
constexpr std::time_t kOldTime = 900'000'000;
constexpr std::size_t kMegabyte = 1 << 20;

const std::vector<FileSystemKind>& Kinds() {
  static const std::vector<FileSystemKind> kinds = {
      {"ext4", Driver::Kernel, 128 * kMegabyte, {"mkfs.ext4", "-q", "-F"}, "ext4", {}, {}},
      {"xfs", Driver::Kernel, 300 * kMegabyte, {"mkfs.xfs", "-q", "-f"}, "xfs", {}, {}},
      {"btrfs", Driver::Kernel, 128 * kMegabyte, {"mkfs.btrfs", "-q", "-f"}, "btrfs", {}, {}},
      // A partition is a block device: ntfs-3g and exfat-fuse get a loop device.
      {"ntfs",
       Driver::FuseOnDevice,
       128 * kMegabyte,
       {"mkntfs", "-Q", "-F", "-q"},
       "ntfs-3g",
       {"-o", "no_detach"},
       {"-o", "no_detach,ro"}},
      // Only its debug mode keeps exfat-fuse in the foreground.
      {"exfat",
       Driver::FuseOnDevice,
       128 * kMegabyte,
       {"mkfs.exfat"},
       "mount.exfat-fuse",
       {"-d"},
       {"-d", "-o", "ro"}},
      // fusefat calls writing experimental and wants it asked for.
      {"fat32",
       Driver::FuseOnImage,
       128 * kMegabyte,
       {"mkfs.fat", "-F", "32"},
       "fusefat",
       {"-f", "-o", "rw+"},
       {"-f", "-o", "ro"}},
      {"tmpfs", Driver::MemoryDisk, 256 * kMegabyte, {}, "tmpfs", {}, {}},
  };
  return kinds;
}

enum class Spelling { Capitals, SmallLetters };
enum class Obstacle { None, ClaimHeldElsewhere, ReadOnly };

struct Step {
  const char* command;
  const char* refusal = nullptr;  // the report of a refused run; none on success
};

struct MatrixCase {
  const char* name;
  Spelling spelling;
  bool added_before;      // TILESWAP.DA2 there, the archive holding the new region
  bool leftover_partial;  // TILESWAP.DA2.partial of a killed run there
  Obstacle obstacle;
  std::vector<Step> steps;
};

const std::vector<MatrixCase>& Cases() {
  static const std::vector<MatrixCase> cases = {
      {"AddThenRestore", Spelling::Capitals, false, false, Obstacle::None, {{"A"}, {"R"}}},
      {"AddThenRestoreInSmallLetters",
       Spelling::SmallLetters,
       false,
       false,
       Obstacle::None,
       {{"A"}, {"R"}}},
      {"AddAfterAKilledRun", Spelling::Capitals, false, true, Obstacle::None, {{"A"}}},
      {"ClaimHeldElsewhere",
       Spelling::Capitals,
       false,
       false,
       Obstacle::ClaimHeldElsewhere,
       {{"A", "Error 70 at pgm-ctr: 300"}, {"R", "Error 70 at pgm-ctr: 400"}}},
      // The leftover of an earlier run cannot even be looked for.
      {"ReadOnlyFirstAdd",
       Spelling::Capitals,
       false,
       false,
       Obstacle::ReadOnly,
       {{"A", "Error 70 at pgm-ctr: 302"}}},
      // The archive opens for reading only; its first write is refused.
      {"ReadOnlyRestore",
       Spelling::Capitals,
       true,
       false,
       Obstacle::ReadOnly,
       {{"R", "Error 70 at pgm-ctr: 203"}}},
  };
  return cases;
}

// What the folder must hold.
struct GameState {
  std::string archive_name;
  std::string data_name;
  Bytes archive;
  Bytes data;
  std::optional<Bytes> backup;
  std::optional<Bytes> partial;
  std::time_t archive_time = kOldTime;

  Bytes Region() const { return Slice(archive, kRegionStart, kRegionEnd); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names = {archive_name, data_name};
    if (backup) names.push_back("TILESWAP.DA2");
    if (partial) names.push_back("TILESWAP.DA2.partial");
    std::ranges::sort(names);
    return names;
  }
};

// The claim of another run of tileswap on the folder, taken by the test.
class HeldClaim {
 public:
  explicit HeldClaim(const std::filesystem::path& folder)
      : descriptor_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
        held_(descriptor_ >= 0 && ::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) {}
  ~HeldClaim() { ::close(descriptor_); }
  HeldClaim(const HeldClaim&) = delete;
  HeldClaim& operator=(const HeldClaim&) = delete;

  bool Held() const { return held_; }

 private:
  int descriptor_;
  bool held_;
};

std::string Lowered(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The name the folder lists for `name`, in whatever case.
std::optional<std::string> ListedName(const GameFolder& folder, const std::string& name) {
  for (const std::string& listed : folder.Names()) {
    if (Lowered(listed) == Lowered(name)) return listed;
  }
  return std::nullopt;
}

Bytes ReadRegion(const std::filesystem::path& path) {
  Bytes region(kRegionLength);
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(kRegionStart));
  in.read(reinterpret_cast<char*>(region.data()), static_cast<std::streamsize>(region.size()));
  if (in.gcount() != static_cast<std::streamsize>(region.size())) return {};
  return region;
}

// A game's read of the archive, by the name the folder lists.
::testing::AssertionResult RegionReadsAsListed(const GameFolder& folder, const GameState& state) {
  const auto listed = ListedName(folder, state.archive_name);
  if (!listed) return ::testing::AssertionFailure() << "the folder lists no archive";
  return SameBytes(ReadRegion(folder.Path() / *listed), state.Region())
         << " (the region read as " << *listed << ")";
}

void CheckRun(const PipedRun& run, const Step& step, bool backup_there) {
  if (step.refusal != nullptr) {
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_EQ(LastLine(run.output), step.refusal) << run.output;
    // "Error 70 at ..." on the screen, "tileswap: error 70 ..." on one line
    // of standard error.
    const std::string number = std::string(step.refusal).substr(6, 2);
    EXPECT_EQ(run.errors.rfind("tileswap: error " + number + " ", 0), 0u) << run.errors;
    EXPECT_EQ(std::ranges::count(run.errors, '\n'), 1) << run.errors;
    return;
  }
  const testing::Rows& lines = std::string(step.command) == "R" ? testing::RestoreLines()
                               : backup_there ? testing::AddLinesWithoutBackupStage()
                                              : testing::AddLinesWithBackupStage();
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output,
            end_to_end::PlainScreen(testing::ScreenWith(end_to_end::OperationRows(lines))));
  EXPECT_EQ(run.errors, "");
}

// What a successful step leaves.
void Succeeded(const Step& step, GameState& state) {
  if (std::string(step.command) == "A") {
    if (!state.backup) state.backup = state.Region();
    state.partial.reset();
    state.archive = WithRegion(state.archive, state.data);
  } else {
    state.archive = WithRegion(state.archive, *state.backup);
  }
  state.archive_time = testing::FrozenLocalInstant();
}

// Everything in the folder, read from the file system mounted anew.
void CheckOnTheFileSystem(const GameFolder& folder, const GameState& state) {
  EXPECT_EQ(folder.Names(), state.Names()) << "nothing else is left in the folder";
  const auto archive = ListedName(folder, state.archive_name);
  ASSERT_TRUE(archive);
  EXPECT_TRUE(SameBytes(folder.Read(*archive), state.archive)) << "the archive";
  EXPECT_EQ(folder.Modified(*archive), state.archive_time) << "the archive's date";
  EXPECT_TRUE(SameBytes(folder.Read(state.data_name), state.data)) << "the data file";
  if (state.backup) {
    EXPECT_TRUE(SameBytes(folder.Read("TILESWAP.DA2"), *state.backup)) << "TILESWAP.DA2";
  }
}

void RunCase(Volume& volume, const MatrixCase& test) {
  const std::filesystem::path path = volume.Root() / test.name;
  std::filesystem::create_directory(path);
  GameFolder folder(path);
  const bool capitals = test.spelling == Spelling::Capitals;
  GameState state;
  state.archive_name = capitals ? "DUKE3D.GRP" : "duke3d.grp";
  state.data_name = capitals ? "TILESWAP.DA1" : "tileswap.da1";
  state.archive = PatternBytes(kRegionEnd + 3000, 1);
  state.data = PatternBytes(kRegionLength, 2);
  if (test.added_before) {
    state.backup = state.Region();
    state.archive = WithRegion(state.archive, state.data);
  }
  if (test.leftover_partial) state.partial = PatternBytes(50 * 1024, 9);
  folder.Write(state.archive_name, state.archive);
  folder.Write(state.data_name, state.data);
  if (state.backup) folder.Write("TILESWAP.DA2", *state.backup);
  if (state.partial) folder.Write("TILESWAP.DA2.partial", *state.partial);
  folder.SetTimes(state.archive_name, kOldTime);
  // The files lie on the file system as a player left them.
  volume.MountAgain(false);
  CheckOnTheFileSystem(folder, state);
  ASSERT_TRUE(RegionReadsAsListed(folder, state)) << "before the runs";

  for (const Step& step : test.steps) {
    SCOPED_TRACE(step.command);
    {
      std::optional<HeldClaim> claim;
      if (test.obstacle == Obstacle::ClaimHeldElsewhere) {
        claim.emplace(path);
        ASSERT_TRUE(claim->Held());
      }
      if (test.obstacle == Obstacle::ReadOnly) volume.MountAgain(true);
      const PipedRun run = folder.Run({step.command});
      CheckRun(run, step, state.backup.has_value());
      if (step.refusal == nullptr) Succeeded(step, state);
      // Read before any remount: a FUSE driver may keep a cache per spelling.
      EXPECT_TRUE(RegionReadsAsListed(folder, state)) << "right after the run";
    }
    volume.MountAgain(false);
    CheckOnTheFileSystem(folder, state);
  }
  std::filesystem::remove_all(path);
}

class FileSystemMatrix : public ::testing::TestWithParam<FileSystemKind> {
 protected:
  // Before any driver starts: they, the program and the test share the zone.
  static void SetUpTestSuite() {
    ::setenv("TZ", kZone, 1);
    ::tzset();
  }
};

TEST_P(FileSystemMatrix, AddsRestoresAndRefusesAsPromised) {
  const FileSystemKind& kind = GetParam();
  if (const auto missing = WhatIsMissing(kind)) GTEST_SKIP() << kind.name << ": " << *missing;
  std::optional<Volume> volume;
  try {
    volume.emplace(kind);
  } catch (const Unavailable& why) {
    GTEST_SKIP() << kind.name << ": " << why.what();
  }
  for (const MatrixCase& test : Cases()) {
    SCOPED_TRACE(std::string(kind.name) + ", " + test.name);
    RunCase(*volume, test);
  }
}

INSTANTIATE_TEST_SUITE_P(Images, FileSystemMatrix, ::testing::ValuesIn(Kinds()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tileswap::file_systems
