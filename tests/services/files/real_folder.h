// The parts of a real folder under test that every platform shares: a
// scratch folder made current, the platform's file system, and entries put
// and read back through the standard library.
#pragma once

#include <memory>

#include "folder_under_test.h"
#include "support/scratch_folder.h"

namespace tileswap::testing {

class RealFolder : public FolderUnderTest {
 public:
  files::FileSystem& System() override { return *system_; }

  void PutFile(const std::string& name, const Bytes& bytes) override;
  void PutFolder(const std::string& name) override;

  bool Has(const std::string& name) override;
  Bytes Contents(const std::string& name) override;
  std::vector<std::string> Names() override;
  std::time_t Modified(const std::string& name) override;
  std::time_t Now() override;

 private:
  ScratchFolder scratch_;  // outlives the file system's handles
  std::unique_ptr<files::FileSystem> system_ = files::NewPlatformFileSystem();
};

}  // namespace tileswap::testing
