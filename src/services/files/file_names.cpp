#include "services/files/file_names.h"

#include <algorithm>
#include <vector>

namespace tileswap::files {

namespace {

char UpperCaseLetter(char letter) {
  return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

}  // namespace

std::string UpperCaseAscii(std::string_view name) {
  std::string upper(name);
  for (char& letter : upper)
    letter = UpperCaseLetter(letter);
  return upper;
}

bool EqualsIgnoringAsciiCase(std::string_view left, std::string_view right) {
  return std::ranges::equal(
      left, right, [](char a, char b) { return UpperCaseLetter(a) == UpperCaseLetter(b); });
}

std::optional<std::string> ChannelFileName(std::string_view name) {
  std::string upper = UpperCaseAscii(name.substr(0, kMaxNameLength));
  if (upper.empty() || upper.find_first_of("*?") != std::string::npos) return std::nullopt;
  return upper;
}

NameLookup FindOrdinaryFile(FileSystem& system, const std::string& name) {
  // The exact spelling needs no listing of the folder.
  if (system.Probe(name) == EntryKind::OrdinaryFile) return {name, 0};

  auto listing = system.ListFolder();
  if (!listing.ok()) {
    return {.entry = std::nullopt,
            .error_number = listing.error_number,
            .system_message = std::move(listing.system_message)};
  }
  std::vector<std::string> variants;
  for (std::string& entry : *listing.value) {
    if (entry != name && EqualsIgnoringAsciiCase(entry, name)) variants.push_back(std::move(entry));
  }
  std::ranges::sort(variants);
  bool unseen_spelling = false;
  for (std::string& variant : variants) {
    const EntryKind kind = system.Probe(variant);
    if (kind == EntryKind::OrdinaryFile) return {std::move(variant), 0};
    unseen_spelling = unseen_spelling || kind == EntryKind::Missing;
  }
  return {std::nullopt, 0, unseen_spelling};
}

}  // namespace tileswap::files
