// The lookup that both platforms' tables share: a code it does not hold is a
// refusal, and a full disk is one only where the call puts data on the disk.
#include "services/files/system_errors.h"

#include <gtest/gtest.h>

#include "services/fatal/run_end.h"

namespace tileswap::files {
namespace {

constexpr CodeTranslation kTable[] = {
    {5, error::kDiskError},
    {6, error::kDiskFull},
    {0xFFFF'FFFF, error::kDriveNotReady},
};

TEST(SystemErrorsTest, AFullDiskIsOneOnlyWhereTheCallPutsDataOnTheDisk) {
  const struct {
    SystemCall call;
    int number;
  } cases[] = {
      {SystemCall::Write, error::kDiskFull},
      {SystemCall::Sync, error::kDiskFull},
      {SystemCall::Close, error::kDiskFull},
      {SystemCall::SyncFolder, error::kDiskFull},
      {SystemCall::ListFolder, error::kAccessDenied},
      {SystemCall::Probe, error::kAccessDenied},
      {SystemCall::Open, error::kAccessDenied},
      {SystemCall::Create, error::kAccessDenied},
      {SystemCall::Read, error::kAccessDenied},
      {SystemCall::SetModified, error::kAccessDenied},
      {SystemCall::Rename, error::kAccessDenied},
      {SystemCall::Remove, error::kAccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.call));
    EXPECT_EQ(TranslateCode(kTable, 6, c.call), c.number);
    EXPECT_EQ(NumberForCall(error::kDiskFull, c.call), c.number);
    EXPECT_EQ(TranslateCode(kTable, 5, c.call), error::kDiskError) << "other kinds do not depend";
  }
}

TEST(SystemErrorsTest, CodesOutsideTheTableAreRefusals) {
  EXPECT_EQ(TranslateCode(kTable, 0xFFFF'FFFF, SystemCall::Read), error::kDriveNotReady);
  for (const SystemCode code : {SystemCode{0}, SystemCode{4}, SystemCode{7}, SystemCode{-1}}) {
    EXPECT_EQ(TranslateCode(kTable, code, SystemCall::Write), error::kAccessDenied) << code;
  }
}

}  // namespace
}  // namespace tileswap::files
