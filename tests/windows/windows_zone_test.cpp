// The frozen stamp in the time zone that Windows itself reports, whatever
// the C runtime's TZ variable says. CTest runs this program once for each
// TZ of a table (unset, EST5EDT, America/New_York, Europe/Berlin); Wine
// derives the system's zone from the same TZ, while the C runtime reads TZ
// its own way (a name like America/New_York it does not know at all).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "child_program.h"
#include "game_folder.h"
#include "real_files.h"
#include "services/clock/clock_text.h"
#include "support/scratch_folder.h"

namespace tileswap::testing {
namespace {

// 1996-04-19 13:30:30 in UTC, the instant of a zone without an offset.
constexpr std::time_t kFrozenInUtc = 829'920'630;
constexpr std::time_t kHour = 3600;

std::string TzVariable() {
  const char* value = std::getenv("TZ");
  return value != nullptr ? value : "(unset)";
}

std::string ZoneKey() {
  DYNAMIC_TIME_ZONE_INFORMATION zone{};
  GetDynamicTimeZoneInformation(&zone);
  std::string key;
  for (const wchar_t* character = zone.TimeZoneKeyName; *character != 0; ++character)
    key += static_cast<char>(*character);
  return key;
}

TEST(WindowsZoneTest, TheFrozenInstantIsThirteenThirtyThirtyInTheSystemsZone) {
  SCOPED_TRACE("TZ " + TzVariable() + ", Windows zone " + ZoneKey());
  const auto instant = clock::LocalInstant({1996, 4, 19}, {13, 30, 30});
  ASSERT_TRUE(instant.has_value());
  EXPECT_EQ(LocalText(*instant), "1996-04-19 13:30:30");
  if (TzVariable() == "America/New_York" || TzVariable() == "EST5EDT") {
    EXPECT_EQ(*instant, kFrozenInUtc + 4 * kHour) << "13:30:30 EDT is 17:30:30 UTC";
  }
  if (TzVariable() == "Europe/Berlin") {
    EXPECT_EQ(*instant, kFrozenInUtc - 2 * kHour) << "13:30:30 CEST is 11:30:30 UTC";
  }
}

TEST(WindowsZoneTest, TheAddedArchiveReadsThirteenThirtyThirtyInTheSystemsZone) {
  SCOPED_TRACE("TZ " + TzVariable() + ", Windows zone " + ZoneKey());
  ScratchFolder folder;
  const GameFiles game;
  game.Put(folder.Path());
  OutputFile output(OutputPathFor("tileswap-zone"));
  ClosedInput input;
  ChildProgram child(L"a", folder.Path(), input.Handle(), output.Handle());
  ASSERT_EQ(child.Wait(), 0u) << output.Contents();

  const auto modified = ModifiedTicks("DUKE3D.GRP");
  ASSERT_TRUE(modified.has_value());
  EXPECT_EQ(*modified % kTicksPerSecond, 0u);
  EXPECT_EQ(LocalText(TimeOfTicks(*modified)), "1996-04-19 13:30:30");
  if (TzVariable() == "America/New_York") {
    EXPECT_EQ(TimeOfTicks(*modified), kFrozenInUtc + 4 * kHour) << "17:30:30 UTC";
  }
}

}  // namespace
}  // namespace tileswap::testing
