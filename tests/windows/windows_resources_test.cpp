// The resources of the built tileswap.exe, read back as Windows reads them:
// the version information through GetFileVersionInfo and VerQueryValue,
// the application manifest as resource 1 of type RT_MANIFEST. The program
// read is the build's, or the one that TILESWAP_RESOURCES_OF names (the
// package check points it at the zip's program).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tileswap::testing {
namespace {

// Under Wine a Unix path is reached through drive Z:, the Unix root.
std::wstring ProgramPath() {
  const char* chosen = std::getenv("TILESWAP_RESOURCES_OF");
  std::wstring path = std::filesystem::path(chosen ? chosen : TILESWAP_BINARY).wstring();
  if (!path.empty() && path.front() == L'/') path = L"Z:" + path;
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

std::string Narrow(std::wstring_view wide) {
  std::string text;
  for (wchar_t c : wide)
    text += c < 128 ? static_cast<char>(c) : '?';
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The words that make Windows guess that a program installs something and
// must run as administrator; none may appear in what the program says of
// itself.
const char* const kInstallerWords[] = {"install", "setup", "update", "patch"};

class VersionInfo {
 public:
  explicit VersionInfo(const std::wstring& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return;
    block_.resize(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block_.data())) block_.clear();
  }

  bool Found() const { return !block_.empty(); }

  const VS_FIXEDFILEINFO* Fixed() const {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block_.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
      return nullptr;
    return static_cast<const VS_FIXEDFILEINFO*>(value);
  }

  // The string `name` in the table of the first language and code page the
  // file lists, as Explorer shows it.
  std::optional<std::string> Text(const std::wstring& name) const {
    struct Translation {
      WORD language;
      WORD code_page;
    };
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block_.data(), L"\\VarFileInfo\\Translation", &value, &length) ||
        length < sizeof(Translation))
      return std::nullopt;
    const Translation first = *static_cast<const Translation*>(value);
    wchar_t table[32];
    swprintf(table, 32, L"%04x%04x", first.language, first.code_page);
    const std::wstring key = L"\\StringFileInfo\\" + std::wstring(table) + L"\\" + name;
    if (!VerQueryValueW(block_.data(), key.c_str(), &value, &length) || length == 0)
      return std::nullopt;
    return Narrow(static_cast<const wchar_t*>(value));
  }

 private:
  std::vector<BYTE> block_;
};

// The manifest Windows reads at the program's start, or nothing.
std::optional<std::string> Manifest(const std::wstring& path) {
  const HMODULE module = LoadLibraryExW(path.c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return std::nullopt;
  std::optional<std::string> text;
  // Resource 1: the manifest that Windows reads when it starts a program.
  if (const HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), RT_MANIFEST)) {
    const HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (bytes) text.emplace(static_cast<const char*>(bytes), SizeofResource(module, found));
  }
  FreeLibrary(module);
  return text;
}

// The value of `attribute` in the first element `element` of `xml`.
std::optional<std::string> Attribute(const std::string& xml, const std::string& element,
                                     const std::string& attribute) {
  const std::size_t start = xml.find("<" + element);
  if (start == std::string::npos) return std::nullopt;
  const std::size_t end = xml.find('>', start);
  const std::string tag = xml.substr(start, end - start);
  const std::size_t name = tag.find(" " + attribute + "=\"");
  if (name == std::string::npos) return std::nullopt;
  const std::size_t value = name + attribute.size() + 3;
  return tag.substr(value, tag.find('"', value) - value);
}

TEST(WindowsResourcesTest, VersionInformationCarriesTheProjectsVersionAndNames) {
  const VersionInfo info(ProgramPath());
  ASSERT_TRUE(info.Found()) << "no version information in " << Narrow(ProgramPath());

  const VS_FIXEDFILEINFO* fixed = info.Fixed();
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const DWORD major_minor = (TILESWAP_VERSION_MAJOR << 16) | TILESWAP_VERSION_MINOR;
  EXPECT_EQ(fixed->dwFileVersionMS, major_minor);
  EXPECT_EQ(fixed->dwProductVersionMS, major_minor);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  EXPECT_EQ(info.Text(L"FileVersion"), TILESWAP_VERSION);
  EXPECT_EQ(info.Text(L"ProductVersion"), TILESWAP_VERSION);
  EXPECT_EQ(info.Text(L"ProductName"), "tileswap");
  EXPECT_EQ(info.Text(L"OriginalFilename"), "tileswap.exe");
  EXPECT_EQ(info.Text(L"LegalCopyright"), "Copyright (c) the tileswap contributors");
  const std::optional<std::string> description = info.Text(L"FileDescription");
  ASSERT_TRUE(description && !description->empty());
  for (const std::wstring name :
       {L"FileDescription", L"ProductName", L"InternalName", L"OriginalFilename", L"CompanyName"}) {
    const std::string text = Lower(info.Text(name).value_or(""));
    for (const char* word : kInstallerWords) {
      EXPECT_EQ(text.find(word), std::string::npos) << Narrow(name) << " says " << word;
    }
  }
}

TEST(WindowsResourcesTest, ManifestRunsAsTheInvokerOnWindows7To11) {
  const std::optional<std::string> manifest = Manifest(ProgramPath());
  ASSERT_TRUE(manifest) << "no RT_MANIFEST resource 1 in " << Narrow(ProgramPath());

  EXPECT_EQ(Attribute(*manifest, "requestedExecutionLevel", "level"), "asInvoker");
  EXPECT_EQ(Attribute(*manifest, "requestedExecutionLevel", "uiAccess"), "false");
  EXPECT_EQ(Attribute(*manifest, "assemblyIdentity", "name"), "tileswap");

  const struct {
    const char* system;
    const char* id;
  } systems[] = {
      {"Windows 7", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"},
      {"Windows 8", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"},
      {"Windows 8.1", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"},
      {"Windows 10 and 11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"},
  };
  for (const auto& system : systems) {
    EXPECT_NE(manifest->find("<supportedOS Id=\"" + std::string(system.id) + "\"/>"),
              std::string::npos)
        << system.system << " is not listed";
  }
  const std::string text = Lower(*manifest);
  for (const char* word : kInstallerWords) {
    EXPECT_EQ(text.find(word), std::string::npos) << "the manifest says " << word;
  }
}

}  // namespace
}  // namespace tileswap::testing
