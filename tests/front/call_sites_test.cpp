// Every call site that the program's sources declare takes part in the
// check that no two share a number: a site left out of its library's list
// would escape it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "front/call_sites.h"

namespace tileswap::front {
namespace {

struct Declaration {
  std::string where;  // file and name
  std::uint32_t value;
};

// "inline constexpr CallSite kName{301, ...}" in every source under src/.
std::vector<Declaration> DeclaredCallSites() {
  const std::regex declaration(R"(CallSite\s+(k\w+)\s*\{\s*(\d+))");
  std::vector<Declaration> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TILESWAP_SOURCE_DIR)) {
    const auto extension = entry.path().extension();
    if (extension != ".h" && extension != ".cpp") continue;
    std::ifstream file(entry.path());
    std::stringstream text;
    text << file.rdbuf();
    const std::string source = text.str();
    for (std::sregex_iterator match(source.begin(), source.end(), declaration), end; match != end;
         ++match) {
      found.push_back({entry.path().filename().string() + ": " + (*match)[1].str(),
                       static_cast<std::uint32_t>(std::stoul((*match)[2].str()))});
    }
  }
  return found;
}

TEST(CallSites, EverySiteTheSourcesDeclareIsInTheProgramsList) {
  const std::vector<Declaration> declared = DeclaredCallSites();
  ASSERT_FALSE(declared.empty()) << "no call site found under " << TILESWAP_SOURCE_DIR;
  for (const Declaration& site : declared) {
    EXPECT_TRUE(std::ranges::any_of(site::kAll,
                                    [&](CallSite listed) { return listed.value == site.value; }))
        << site.where << " (" << site.value << ") is missing from the list of all call sites";
  }
  EXPECT_EQ(declared.size(), site::kAll.size()) << "a listed site is declared twice, or nowhere";
}

}  // namespace
}  // namespace tileswap::front
