#include "services/files/file_names.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tileswap::files {

namespace {

char UpperCaseLetter(char letter) {
  return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

bool EqualsIgnoringAsciiCase(std::string_view left, std::string_view right) {
  return std::ranges::equal(
      left, right, [](char a, char b) { return UpperCaseLetter(a) == UpperCaseLetter(b); });
}

}  // namespace

std::optional<std::string> ChannelFileName(std::string_view name) {
  std::string upper(name.substr(0, kMaxNameLength));
  std::ranges::transform(upper, upper.begin(), UpperCaseLetter);
  if (upper.empty() || upper.find_first_of("*?") != std::string::npos) return std::nullopt;
  return upper;
}

Result<FoundFile> FindOrdinaryFile(FileSystem& system, const std::string& name) {
  auto listing = system.ListFolder();
  if (!listing.ok()) {
    // A folder that may be searched but not listed (a drop folder): the
    // exact spelling is all that can be looked at.
    if (system.Probe(name) == EntryKind::OrdinaryFile) return FoundFile{name};
    return listing.error();
  }
  // Every spelling the folder holds, the exact one first, then byte-wise.
  // A file is opened by the spelling the folder lists, never another that
  // a case-blind file system would take too: some give each spelling a
  // cache of its own.
  std::vector<std::string> spellings;
  for (std::string& entry : *listing) {
    if (EqualsIgnoringAsciiCase(entry, name)) spellings.push_back(std::move(entry));
  }
  std::ranges::sort(spellings, [&name](const std::string& a, const std::string& b) {
    return std::pair(a != name, a) < std::pair(b != name, b);
  });
  bool unseen_spelling = false;
  for (std::string& spelling : spellings) {
    const EntryKind kind = system.Probe(spelling);
    if (kind == EntryKind::OrdinaryFile) return FoundFile{std::move(spelling)};
    unseen_spelling = unseen_spelling || (kind == EntryKind::Missing && spelling != name);
  }
  return FoundFile{std::nullopt, unseen_spelling};
}

}  // namespace tileswap::files
