// A fresh, empty current folder and the file system that serves it, for the
// contract that every file system keeps: the platform's own on real files,
// and the folder in memory. The test puts entries there and reads them back
// by the folder's own means, not through the file system under test.
#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/files/file_system.h"
#include "support/test_bytes.h"

namespace tileswap::testing {

class FolderUnderTest {
 public:
  virtual ~FolderUnderTest() = default;

  virtual files::FileSystem& System() = 0;

  virtual void PutFile(const std::string& name, const Bytes& bytes) = 0;
  virtual void PutFolder(const std::string& name) = 0;
  // Each of these gives the reason when this folder cannot hold one.
  virtual std::optional<std::string> PutFifo(const std::string& name) = 0;
  virtual std::optional<std::string> PutLink(const std::string& name,
                                             const std::string& target) = 0;
  // From now on the disk takes only `bytes` more for a new file; the reason
  // when it cannot be made full.
  virtual std::optional<std::string> LimitRoom(std::size_t bytes) = 0;

  virtual bool Has(const std::string& name) = 0;
  virtual Bytes Contents(const std::string& name) = 0;
  // The entries' names, sorted.
  virtual std::vector<std::string> Names() = 0;
  virtual std::time_t Modified(const std::string& name) = 0;
  // What the clock that stamps "now" reads.
  virtual std::time_t Now() = 0;
};

std::unique_ptr<FolderUnderTest> NewMemoryFolderUnderTest();
// On real files, in a scratch folder made current (posix_real_folder.cpp or
// windows_real_folder.cpp).
std::unique_ptr<FolderUnderTest> NewRealFolderUnderTest();

}  // namespace tileswap::testing
