// The program started without its standard handles, as a parent may start
// it (STARTF_USESTDHANDLES with a null handle or INVALID_HANDLE_VALUE): the
// run goes on in plain lines into nothing, the files come out right, and no
// handle that the run opens is ever taken for a standard one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "child_program.h"
#include "game_folder.h"
#include "services/console/console_platform.h"
#include "support/scratch_folder.h"

namespace tileswap::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A handle that a child may lack.
enum class Given { Missing, Present };

struct HandlesCase {
  const char* name;
  Given input;
  Given output;
  Given error;
};

const HandlesCase kHandleCases[] = {
    {"NoInput", Given::Missing, Given::Present, Given::Present},
    {"NoOutput", Given::Present, Given::Missing, Given::Present},
    {"NoError", Given::Present, Given::Present, Given::Missing},
    {"NoInputNorOutput", Given::Missing, Given::Missing, Given::Present},
    {"NoneOfThem", Given::Missing, Given::Missing, Given::Missing},
};

// How a missing handle is passed: both mean "none" to the system.
const HANDLE kMissingAs[] = {nullptr, INVALID_HANDLE_VALUE};

// The handles of one child: the given ones are a closed input and output
// files; the missing ones `missing`.
class ChildHandles {
 public:
  ChildHandles(const HandlesCase& c, HANDLE missing, const std::string& tag)
      : output_(OutputPathFor("tileswap-handles-out-" + tag)),
        error_(OutputPathFor("tileswap-handles-err-" + tag)) {
    handles_ = {c.input == Given::Present ? input_.Handle() : missing,
                c.output == Given::Present ? output_.Handle() : missing,
                c.error == Given::Present ? error_.Handle() : missing};
  }
  StandardHandles Handles() const { return handles_; }
  std::string Output() const { return output_.Contents(); }
  std::string Errors() const { return error_.Contents(); }

 private:
  ClosedInput input_;
  OutputFile output_;
  OutputFile error_;
  StandardHandles handles_{};
};

TEST(WindowsStandardHandlesTest, AddAndRestoreWithoutSomeHandlesLeaveTheFilesRight) {
  const GameFiles game;
  for (const HandlesCase& c : kHandleCases) {
    for (const HANDLE missing : kMissingAs) {
      for (const bool restore : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (missing == nullptr ? ", null" : ", invalid") +
                     (restore ? ", restore" : ", add"));
        ScratchFolder folder;
        if (restore) {
          game.PutAdded(folder.Path());
        } else {
          game.Put(folder.Path());
        }
        ChildHandles handles(c, missing, c.name);
        ChildProgram child(restore ? L"r" : L"a", folder.Path(), handles.Handles());
        EXPECT_EQ(child.Wait(), 0u) << handles.Output() << handles.Errors();

        EXPECT_EQ(ReadWholeFile("DUKE3D.GRP"), restore ? game.archive : game.Added());
        EXPECT_EQ(ReadWholeFile("TILESWAP.DA1"), game.imps);
        EXPECT_EQ(ReadWholeFile("TILESWAP.DA2"), game.Troopers());
        EXPECT_THAT(FolderNames(), ElementsAre("DUKE3D.GRP", "TILESWAP.DA1", "TILESWAP.DA2"));
        if (c.output == Given::Present) {
          EXPECT_THAT(handles.Output(), HasSubstr(restore ? "The DUKE3D-TROOPER has been restored."
                                                          : "The IMPS have been added!"));
        }
        EXPECT_EQ(handles.Errors(), "");
      }
    }
  }
}

// A run that fails: its report goes wherever standard output is, its line
// wherever standard error is, and a missing one of them takes nothing from
// the other. TILESWAP.DA2 as a folder ends the add at the backup's rename,
// before the archive is opened for writing.
TEST(WindowsStandardHandlesTest, AFailedRunReportsWhereItCanAndTouchesNothing) {
  const GameFiles game;
  for (const HandlesCase& c : kHandleCases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    game.Put(folder.Path());
    ASSERT_TRUE(std::filesystem::create_directory("TILESWAP.DA2"));
    ChildHandles handles(c, nullptr, std::string("failed-") + c.name);
    ChildProgram child(L"a", folder.Path(), handles.Handles());
    EXPECT_EQ(child.Wait(), 3u);

    EXPECT_EQ(ReadWholeFile("DUKE3D.GRP"), game.archive);
    EXPECT_THAT(FolderNames(), ElementsAre("DUKE3D.GRP", "TILESWAP.DA1", "TILESWAP.DA2"));
    if (c.output == Given::Present) {
      EXPECT_THAT(handles.Output(), HasSubstr("Error 75 at pgm-ctr: 305"));
    }
    if (c.error == Given::Present) {
      EXPECT_THAT(handles.Errors(), HasSubstr("tileswap: error 75 (access denied) renaming "
                                              "TILESWAP.DA2 for the backup"));
    }
  }
}

// The trap itself, in this process: a standard handle whose value is no
// longer a handle of the process (closed, or never given) would be handed
// out again to the next file opened. Made safe, it is the null device.
TEST(WindowsStandardHandlesTest, AStandardHandleThatIsNoHandleBecomesTheNullDevice) {
  ScratchFolder folder;
  const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE closed = CreateFileW(L"CLOSED.TXT", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(closed, INVALID_HANDLE_VALUE);
  CloseHandle(closed);
  SetStdHandle(STD_OUTPUT_HANDLE, closed);

  console::SecureStandardStreams();
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE archive = CreateFileW(L"DUKE3D.GRP", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(archive, INVALID_HANDLE_VALUE);
  EXPECT_NE(archive, output) << "the archive would receive the screen";
  EXPECT_EQ(GetFileType(output), static_cast<DWORD>(FILE_TYPE_CHAR));
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(output, "[....]\n", 7, &written, nullptr));
  EXPECT_EQ(GetFileSize(archive, nullptr), 0u);
  CloseHandle(archive);
  CloseHandle(output);
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
}

TEST(WindowsStandardHandlesTest, UsableStandardHandlesAreKeptAsTheyAre) {
  const HANDLE before[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                           GetStdHandle(STD_ERROR_HANDLE)};
  console::SecureStandardStreams();
  EXPECT_EQ(GetStdHandle(STD_INPUT_HANDLE), before[0]);
  EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), before[1]);
  EXPECT_EQ(GetStdHandle(STD_ERROR_HANDLE), before[2]);
}

}  // namespace
}  // namespace tileswap::testing
