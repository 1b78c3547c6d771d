#include "services/files/windows/claim_names.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace tileswap::files {

namespace {

constexpr wchar_t kPrefix[] = L"Global\\tileswap-";

// FILE_ID_INFO and its class, which the headers declare only for Windows 8
// and later; Windows 7 answers the request with ERROR_INVALID_PARAMETER.
struct FileIdInfo {
  ULONGLONG volume_serial_number;
  FileNumber file_id;
};
constexpr auto kFileIdInfoClass = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);

void AppendHex(std::wstring& text, const std::uint8_t* bytes, std::size_t count) {
  constexpr wchar_t kDigits[] = L"0123456789abcdef";
  // Most significant byte first, as the numbers are little-endian.
  for (std::size_t index = count; index-- > 0;) {
    text += kDigits[bytes[index] >> 4];
    text += kDigits[bytes[index] & 0xF];
  }
}

// A 128-bit number as four 32-bit limbs, least significant first.
using Limbs = std::array<std::uint32_t, 4>;

// `a` times `b`, modulo 2 to the 128th.
Limbs Times(const Limbs& a, const Limbs& b) {
  Limbs product{};
  for (std::size_t i = 0; i < 4; ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; i + j < 4; ++j) {
      const std::uint64_t sum = std::uint64_t{a[i]} * b[j] + product[i + j] + carry;
      product[i + j] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
  }
  return product;
}

// FNV-1a with 128 bits over the UTF-16 code units: a digest whose two
// equal values for two paths no user will ever meet.
FileNumber Digest(std::wstring_view text) {
  constexpr Limbs kPrime = {0x0000013B, 0, 0x01000000, 0};  // 2^88 + 0x13B
  Limbs hash = {0x6295c58d, 0x62b82175, 0x07bb0142, 0x6c62272e};
  for (const wchar_t unit : text) {
    for (const std::uint32_t byte : {unit & 0xFFu, (unit >> 8) & 0xFFu}) {
      hash[0] ^= byte;
      hash = Times(hash, kPrime);
    }
  }
  FileNumber digest{};
  for (std::size_t index = 0; index < digest.size(); ++index) {
    digest[index] = static_cast<std::uint8_t>(hash[index / 4] >> (8 * (index % 4)));
  }
  return digest;
}

// The final path as the system resolves it: every link and junction
// followed, the volume by its GUID where it has one (the same under any
// drive letter or mount point), else by its drive or network share.
std::optional<std::wstring> FinalPathOf(HANDLE handle) {
  for (const DWORD volume : {DWORD{VOLUME_NAME_GUID}, DWORD{VOLUME_NAME_DOS}}) {
    const DWORD flags = FILE_NAME_NORMALIZED | volume;
    const DWORD needed = GetFinalPathNameByHandleW(handle, nullptr, 0, flags);
    if (needed == 0) continue;
    std::wstring path(needed, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), needed, flags);
    if (length == 0 || length >= needed) continue;
    path.resize(length);
    return path;
  }
  return std::nullopt;
}

}  // namespace

bool IsFileNumber(const FileNumber& number) {
  const auto all = [&](std::uint8_t value) {
    return std::ranges::all_of(number, [value](std::uint8_t byte) { return byte == value; });
  };
  return !all(0) && !all(0xFF);
}

std::wstring ClaimNameForNumber(std::wstring_view kind, std::uint64_t volume,
                                const FileNumber& number) {
  std::wstring name = kPrefix;
  name.append(kind);
  name += L"-";
  std::uint8_t volume_bytes[8];
  for (std::uint8_t& byte : volume_bytes) {
    byte = static_cast<std::uint8_t>(volume & 0xFF);
    volume >>= 8;
  }
  AppendHex(name, volume_bytes, sizeof volume_bytes);
  name += L"-";
  AppendHex(name, number.data(), number.size());
  return name;
}

std::wstring ClaimNameForPath(std::wstring_view kind, std::wstring_view final_path) {
  std::wstring folded(final_path);
  if (!folded.empty()) {
    // Upper case, as the file systems of Windows compare names.
    const int length = static_cast<int>(folded.size());
    LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, folded.data(), length, folded.data(), length);
  }
  std::wstring name = kPrefix;
  name.append(kind);
  name += L"-path-";
  const FileNumber digest = Digest(folded);
  AppendHex(name, digest.data(), digest.size());
  return name;
}

std::wstring PathClaimNameOf(HANDLE handle, std::wstring_view kind) {
  const std::optional<std::wstring> path = FinalPathOf(handle);
  if (!path) return {};
  return ClaimNameForPath(kind, *path);
}

std::wstring ClaimNameOf(HANDLE handle, std::wstring_view kind) {
  FileIdInfo identity{};
  if (GetFileInformationByHandleEx(handle, kFileIdInfoClass, &identity, sizeof identity)) {
    if (IsFileNumber(identity.file_id)) {
      return ClaimNameForNumber(kind, identity.volume_serial_number, identity.file_id);
    }
  } else if (BY_HANDLE_FILE_INFORMATION information{};
             GetFileInformationByHandle(handle, &information)) {
    // No 128-bit number offered: the 64-bit index, unique on the file
    // systems of a Windows that offers none (ReFS, whose index is not, comes
    // only with Windows versions that offer FILE_ID_INFO).
    FileNumber number{};
    const std::uint64_t index =
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    for (std::size_t byte = 0; byte < 8; ++byte) {
      number[byte] = static_cast<std::uint8_t>(index >> (8 * byte));
    }
    if (IsFileNumber(number)) {
      return ClaimNameForNumber(kind, information.dwVolumeSerialNumber, number);
    }
  }
  return PathClaimNameOf(handle, kind);
}

}  // namespace tileswap::files
