// The folder in memory as one side of the file system contract.
#include "folder_under_test.h"
#include "support/memory_folder.h"

namespace tileswap::testing {

namespace {

// Wraps one MemoryFolder that serves as the file system under test and also answers the test's own
// reads, so both sides see the same entries.
class MemoryFolderUnderTest final : public FolderUnderTest {
 public:
  files::FileSystem& System() override { return folder_; }

  void PutFile(const std::string& name, const Bytes& bytes) override {
    // Stored as PagedBytes, and read back through Bytes(name).All() in Contents.
    folder_.PutFile(name, PagedBytes(bytes));
  }
  void PutFolder(const std::string& name) override { folder_.PutDirectory(name); }
  // The reason tells the test that this side cannot hold the entry, as the base class expects.
  std::optional<std::string> PutFifo(const std::string&) override {
    return "the folder in memory holds no FIFOs";
  }
  std::optional<std::string> PutLink(const std::string&, const std::string&) override {
    return "the folder in memory holds no links";
  }
  // Unlike the Windows real folder, this side never refuses a limit: it sets room and reports
  // success.
  std::optional<std::string> LimitRoom(std::size_t bytes) override {
    folder_.room = bytes;
    return std::nullopt;
  }

  bool Has(const std::string& name) override { return folder_.Has(name); }
  Bytes Contents(const std::string& name) override { return folder_.Bytes(name).All(); }
  std::vector<std::string> Names() override { return folder_.Names(); }
  std::time_t Modified(const std::string& name) override { return folder_.Modified(name); }
  // Reads the folder's own now field, not the wall clock, so tests compare stamps against this
  // value.
  std::time_t Now() override { return folder_.now; }

 private:
  MemoryFolder folder_;
};

}  // namespace

std::unique_ptr<FolderUnderTest> NewMemoryFolderUnderTest() {
  return std::make_unique<MemoryFolderUnderTest>();
}

}  // namespace tileswap::testing
