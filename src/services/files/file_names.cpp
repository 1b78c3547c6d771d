#include "services/files/file_names.h"

#include <algorithm>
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
  // The exact spelling needs no listing of the folder.
  if (system.Probe(name) == EntryKind::OrdinaryFile) return FoundFile{name};

  auto listing = system.ListFolder();
  if (!listing.ok()) return listing.error();
  std::vector<std::string> variants;
  for (std::string& entry : *listing) {
    if (entry != name && EqualsIgnoringAsciiCase(entry, name)) variants.push_back(std::move(entry));
  }
  std::ranges::sort(variants);
  bool unseen_spelling = false;
  for (std::string& variant : variants) {
    const EntryKind kind = system.Probe(variant);
    if (kind == EntryKind::OrdinaryFile) return FoundFile{std::move(variant)};
    unseen_spelling = unseen_spelling || kind == EntryKind::Missing;
  }
  return FoundFile{std::nullopt, unseen_spelling};
}

}  // namespace tileswap::files
