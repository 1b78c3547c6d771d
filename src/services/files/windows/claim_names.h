// The names of the claims on Windows. A claim is a named mutex that stands
// for a folder or a file; its name must be the same however the folder or
// file is reached (a drive letter, a junction, a link, another spelling),
// and differ between any two, on every file system.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tileswap::files {

// The number of a file on its volume, 128 bits, as FILE_ID_INFO holds it.
using FileNumber = std::array<std::uint8_t, 16>;

// Whether `number` tells files apart: some file systems (an SMB server) give
// 0 for every file, and -1 stands for no number.
bool IsFileNumber(const FileNumber& number);

// The name of the claim on the file `number` of the volume `volume`.
// `kind` ("folder" or "file") keeps a folder's claim from a file's.
std::wstring ClaimNameForNumber(std::wstring_view kind, std::uint64_t volume,
                                const FileNumber& number);
// The name of the claim on what the system's final path `final_path` leads
// to: the path is told apart without regard to case, as Windows looks names
// up, and stands in the name as a 128-bit digest (a mutex's name is limited
// to MAX_PATH characters; a path is not).
std::wstring ClaimNameForPath(std::wstring_view kind, std::wstring_view final_path);

// The name of the claim on what `handle` is open on: from its volume and its
// 128-bit number (FILE_ID_INFO) where the system gives them; where the system
// does not offer FILE_ID_INFO (Windows 7), from the 64-bit file index, which
// is unique on every file system there; otherwise, and where the number is
// 0, from its final path. Empty, with the last error set, when the system
// tells none of them.
std::wstring ClaimNameOf(HANDLE handle, std::wstring_view kind);
// The same from the final path alone, whatever numbers the system gives.
std::wstring PathClaimNameOf(HANDLE handle, std::wstring_view kind);

}  // namespace tileswap::files
