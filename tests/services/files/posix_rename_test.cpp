// Each way of renaming without replacing, on real files: the one step the
// file system offers first, a hard link, and the look before a rename. Each
// moves a file to a free name and refuses a name that is taken, by a file
// or by a link, with EEXIST, leaving both as they were.
#include "services/files/posix/rename.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/scratch_folder.h"
#include "support/test_bytes.h"

namespace tileswap::files::posix {
namespace {

struct Way {
  const char* name;
  int (*rename)(const char* from, const char* to);
};

void PrintTo(const Way& way, std::ostream* out) {
  *out << way.name;
}

void Put(const std::string& name, const std::string& text) {
  tileswap::testing::WriteWholeFile(name, tileswap::testing::BytesOf(text));
}

tileswap::testing::Bytes Contents(const std::string& name) {
  return tileswap::testing::ReadWholeFile(name);
}

tileswap::testing::Bytes Text(const std::string& text) {
  return tileswap::testing::BytesOf(text);
}

class RenameWay : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    // Where the file system does not offer renameat2, only the ways that
    // stand in for it can be tried here.
    if (GetParam().rename == &RenameNoReplace) {
      Put("PROBE.A", "");
      const int failure = RenameNoReplace("PROBE.A", "PROBE.B");
      std::filesystem::remove("PROBE.A");
      std::filesystem::remove("PROBE.B");
      if (failure == EINVAL || failure == ENOSYS) {
        GTEST_SKIP() << "renameat2 with RENAME_NOREPLACE is not offered here: "
                     << std::strerror(failure);
      }
    }
  }

  tileswap::testing::ScratchFolder folder;
};

TEST_P(RenameWay, MovesToAFreeName) {
  Put("FROM", "staged");
  EXPECT_EQ(GetParam().rename("FROM", "TO"), 0);
  EXPECT_FALSE(std::filesystem::exists("FROM"));
  EXPECT_EQ(Contents("TO"), Text("staged"));
}

TEST_P(RenameWay, RefusesANameTakenByAFile) {
  Put("FROM", "staged");
  Put("TO", "kept");
  EXPECT_EQ(GetParam().rename("FROM", "TO"), EEXIST);
  EXPECT_EQ(Contents("FROM"), Text("staged"));
  EXPECT_EQ(Contents("TO"), Text("kept"));
}

TEST_P(RenameWay, RefusesANameTakenByADanglingLink) {
  Put("FROM", "staged");
  ASSERT_EQ(symlink("NOWHERE", "TO"), 0);
  EXPECT_EQ(GetParam().rename("FROM", "TO"), EEXIST);
  EXPECT_TRUE(std::filesystem::is_symlink("TO"));
  EXPECT_FALSE(std::filesystem::exists("NOWHERE")) << "nothing written through the link";
  EXPECT_EQ(Contents("FROM"), Text("staged"));
}

TEST_P(RenameWay, AMissingSourceIsNotFound) {
  EXPECT_EQ(GetParam().rename("FROM", "TO"), ENOENT);
  EXPECT_FALSE(std::filesystem::exists("TO"));
}

INSTANTIATE_TEST_SUITE_P(Ways, RenameWay,
                         ::testing::Values(Way{"NoReplace", &RenameNoReplace},
                                           Way{"ByLink", &RenameByLink},
                                           Way{"AfterLooking", &RenameAfterLooking},
                                           Way{"FirstOffered", &RenameWithoutReplacing}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tileswap::files::posix
