// A real folder under test on Windows: there are no FIFOs, links need
// privileges a test does not have, and no disk can be made full here.
#include "real_folder.h"

namespace tileswap::testing {

namespace {

class WindowsRealFolder final : public RealFolder {
 public:
  std::optional<std::string> PutFifo(const std::string&) override {
    return "Windows folders hold no FIFOs";
  }
  std::optional<std::string> PutLink(const std::string&, const std::string&) override {
    return "links on Windows need privileges the tests do not have";
  }
  std::optional<std::string> LimitRoom(std::size_t) override {
    return "no Windows disk can be made full for a test";
  }
};

}  // namespace

std::unique_ptr<FolderUnderTest> NewRealFolderUnderTest() {
  return std::make_unique<WindowsRealFolder>();
}

}  // namespace tileswap::testing
