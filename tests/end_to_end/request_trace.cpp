/*
 * Turns an strace log of the real program into the list of requests that touched the game folder's
 * files, and builds the list a block copy is expected to make, so tests can compare the two with
 * FileRequest equality. Each traced line is split into call name and arguments; pread64 and
 * pwrite64 become Read and Write with their offset and requested size, while truncate and the
 * other byte-moving calls become Other entries that keep the whole line for the failure message.
 * Lines whose files lie outside the folder are dropped.
 */
#include "end_to_end/request_trace.h"

#include <algorithm>
#include <iterator>
#include <regex>
#include <sstream>

namespace tileswap::end_to_end {

namespace {

// Every other system call that can read or write a file's bytes through a
// descriptor.
constexpr std::string_view kOtherByteMovers[] = {
    "read",     "readv", "preadv",   "preadv2",         "write",  "writev",    "pwritev",
    "pwritev2", "mmap",  "sendfile", "copy_file_range", "splice", "ftruncate", "fallocate"};

// A linear search over the fourteen names; a call missing from the table is not counted at all.
bool IsOtherByteMover(std::string_view call) {
  return std::ranges::find(kOtherByteMovers, call) != std::end(kOtherByteMovers);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const FileRequest& request) {
  switch (request.kind) {
    case FileRequest::Kind::Read:
      return out << "read " << request.file << " @" << request.offset << " +" << request.size;
    case FileRequest::Kind::Write:
      return out << "write " << request.file << " @" << request.offset << " +" << request.size;
    case FileRequest::Kind::Other:
      break;
  }
  // Other entries print the trace line they came from, since offset and size are left at zero for
  // them.
  return out << "other request on " << request.file << ": " << request.call;
}

std::vector<FileRequest> TracedFileRequests(std::string_view log,
                                            const std::filesystem::path& folder) {
  // strace shows each descriptor as fd<path>; a file of the folder is one
  // whose path lies directly in it.
  const std::filesystem::path home = std::filesystem::weakly_canonical(folder);
  // Yields the empty name for any path not directly in the folder, e.g. a file in a subfolder,
  // which every caller then skips.
  auto file_of = [&home](const std::string& path) -> std::string {
    const std::filesystem::path traced(path);
    return traced.parent_path() == home ? traced.filename().string() : std::string();
  };
  // An optional process id (written by strace -f), the call name, then everything after the
  // opening parenthesis.
  static const std::regex kLine(R"(^(?:\d+\s+)?(\w+)\((.*)$)");
  // With -s 0 the buffer shows as "" (with "..." when cut), so the count comes before the offset:
  // for 3</g/DUKE3D.GRP>, ""..., 1024, 4096) group 2 is 1024 and group 3 is 4096.
  static const std::regex kPositioned(R"(^\d+<([^>]*)>, ""(?:\.\.\.)?, (\d+), (\d+)\))");
  static const std::regex kDescriptor(R"(\d+<([^>]*)>)");
  static const std::regex kQuotedPath(R"(^"([^"]*)\")");

  std::vector<FileRequest> requests;
  std::istringstream lines{std::string(log)};
  for (std::string line; std::getline(lines, line);) {
    std::smatch parts;
    if (!std::regex_match(line, parts, kLine)) continue;
    const std::string call = parts[1];
    const std::string arguments = parts[2];
    std::smatch found;
    if (call == "pread64" || call == "pwrite64") {
      if (!std::regex_search(arguments, found, kPositioned)) continue;
      const std::string file = file_of(found[1]);
      if (file.empty()) continue;
      requests.push_back(
          FileRequest{call == "pread64" ? FileRequest::Kind::Read : FileRequest::Kind::Write, file,
                      std::stoll(found[3]), std::stoll(found[2]), line});
    } else if (call == "truncate") {
      // A path argument, relative to the folder the program runs in.
      if (std::regex_search(arguments, found, kQuotedPath)) {
        // A relative name is joined to the folder; an absolute one replaces it when joined, so
        // either form is checked by file_of.
        const std::string file = file_of((home / std::string(found[1])).string());
        if (!file.empty()) requests.push_back({FileRequest::Kind::Other, file, 0, 0, line});
      }
    } else if (IsOtherByteMover(call)) {
      // Each descriptor argument that names a folder file adds its own entry, so a copy between
      // two folder files counts twice.
      for (auto next = std::sregex_iterator(arguments.begin(), arguments.end(), kDescriptor);
           next != std::sregex_iterator(); ++next) {
        const std::string file = file_of((*next)[1]);
        if (!file.empty()) requests.push_back({FileRequest::Kind::Other, file, 0, 0, line});
      }
    }
  }
  return requests;
}

std::vector<FileRequest> CopyRequests(const std::string& source, std::int64_t source_start,
                                      const std::string& target, std::int64_t target_start,
                                      int blocks, std::int64_t block_size) {
  std::vector<FileRequest> requests;
  // With the defaults, CopyRequests("A", 100, "B", 0) gives 520 entries: read A @100 +1024, write
  // B @0 +1024, read A @1124, and so on.
  for (std::int64_t block = 0; block < blocks; ++block) {
    requests.push_back(
        {FileRequest::Kind::Read, source, source_start + block * block_size, block_size, {}});
    requests.push_back(
        {FileRequest::Kind::Write, target, target_start + block * block_size, block_size, {}});
  }
  return requests;
}

}  // namespace tileswap::end_to_end
