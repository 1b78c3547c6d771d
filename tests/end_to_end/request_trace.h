// The requests that moved bytes of the game folder's files, as a list that
// tests compare with the copies they expect: taken from a system call trace
// of the real program, or recorded in-process at the file system seam.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tileswap::end_to_end {

struct FileRequest {
  // Read and Write are positioned requests of one block; Other is any other
  // request that can read or write a file's bytes (a plain read or write,
  // a mapping, a truncation, an in-kernel copy).
  enum class Kind { Read, Write, Other };
  Kind kind = Kind::Other;
  std::string file;  // the name inside the folder
  std::int64_t offset = 0;
  std::int64_t size = 0;  // the bytes asked for
  std::string call;       // Other: the trace line, for the failure message

  friend bool operator==(const FileRequest& a, const FileRequest& b) {
    return a.kind == b.kind && a.file == b.file && a.offset == b.offset && a.size == b.size;
  }
};

std::ostream& operator<<(std::ostream& out, const FileRequest& request);

// The requests in the log of `strace -f -y -s 0` that name a file in
// `folder`, in order.
std::vector<FileRequest> TracedFileRequests(std::string_view log,
                                            const std::filesystem::path& folder);

// The requests of one copy: `blocks` reads of `block_size` bytes from
// `source`, each followed by a write of as many bytes to `target`, both from
// their start positions on.
std::vector<FileRequest> CopyRequests(const std::string& source, std::int64_t source_start,
                                      const std::string& target, std::int64_t target_start,
                                      int blocks = 260, std::int64_t block_size = 1024);

}  // namespace tileswap::end_to_end
