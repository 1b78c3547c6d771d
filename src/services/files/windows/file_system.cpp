// The file system seam on Windows: the current folder through file handles,
// names passed as UTF-16. A failure is handed on as its GetLastError code
// and the request alone; system_errors makes the SystemError of them. A
// request refused because another program holds the file is asked again
// for a moment first (held_elsewhere.h).
#include <windows.h>

#include <map>
#include <set>
#include <string_view>

#include "services/files/file_system.h"
#include "services/files/system_errors.h"
#include "services/files/windows/claim_names.h"
#include "services/files/windows/held_elsewhere.h"

namespace tileswap::files {

namespace {

// Seconds from 1601-01-01, where FILETIME counts from, to 1970-01-01.
constexpr std::int64_t kEpochDifferenceSeconds = 11'644'473'600;
constexpr std::int64_t kFileTimeTicksPerSecond = 10'000'000;

// Done when the call succeeded; else its failure, as GetLastError tells it.
Status StatusOf(BOOL succeeded, SystemCall call) {
  if (succeeded) return {};
  return LastSystemError(call);
}

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

DWORD DesiredAccess(ChannelAccess access) {
  switch (access) {
    case ChannelAccess::ReadWrite:
      return GENERIC_READ | GENERIC_WRITE;
    case ChannelAccess::WriteOnly:
      return GENERIC_WRITE;
    case ChannelAccess::ReadOnly:
      return GENERIC_READ;
  }
  return GENERIC_READ;
}

// No sharing restriction: other programs may go on reading and writing the
// file, as the old compatibility mode allowed.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED position{};
  const auto bits = static_cast<std::uint64_t>(offset);
  position.Offset = static_cast<DWORD>(bits & 0xFFFF'FFFFu);
  position.OffsetHigh = static_cast<DWORD>(bits >> 32);
  return position;
}

FILETIME FileTimeOf(std::time_t when) {
  const auto ticks = static_cast<std::uint64_t>(
      (static_cast<std::int64_t>(when) + kEpochDifferenceSeconds) * kFileTimeTicksPerSecond);
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFF'FFFFu), static_cast<DWORD>(ticks >> 32)};
}

// CreateFileW, asked again while another program holds the file.
HANDLE OpenHeld(const std::wstring& name, DWORD access, DWORD sharing, DWORD disposition,
                DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return AskWhileHeldElsewhere(
      [&] {
        return CreateFileW(name.c_str(), access, sharing, nullptr, disposition, flags, nullptr);
      },
      [](HANDLE file) { return file == INVALID_HANDLE_VALUE; });
}

bool IsDisk(HANDLE file) {
  return GetFileType(file) == FILE_TYPE_DISK;
}

std::time_t TimeOf(const FILETIME& time) {
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<std::time_t>(static_cast<std::int64_t>(ticks / kFileTimeTicksPerSecond) -
                                  kEpochDifferenceSeconds);
}

// The name of the claim on the current folder.
std::wstring FolderClaimName() {
  const HANDLE folder = CreateFileW(L".", FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return {};
  std::wstring name = ClaimNameOf(folder, L"folder");
  const DWORD failure = GetLastError();
  CloseHandle(folder);
  SetLastError(failure);
  return name;
}

// The claims this process holds, by name: a mutex is its owner's again for
// the asking, so a second claim of this very process is refused here.
std::set<std::wstring>& ClaimsHeldHere() {
  static std::set<std::wstring> held;
  return held;
}

class WindowsFileSystem final : public FileSystem {
 public:
  WindowsFileSystem() {
    // A drive that is not ready or a failing disk fails the request at
    // once instead of asking the user what to do.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  }

  ~WindowsFileSystem() override {
    for (const auto& [number, handle] : handles_) {
      if (claims_.contains(number)) Release(number, handle);
      CloseHandle(handle);
    }
  }

  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;

  Result<std::vector<std::string>> ListFolder() override {
    WIN32_FIND_DATAW entry{};
    const HANDLE search =
        FindFirstFileExW(L"*", FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    std::vector<std::string> names;
    if (search == INVALID_HANDLE_VALUE) {
      // A folder without entries (a drive's root) has no match at all.
      if (GetLastError() == ERROR_FILE_NOT_FOUND) return names;
      return LastSystemError(SystemCall::ListFolder);
    }
    std::optional<SystemError> failure;
    do {
      const std::wstring_view name = entry.cFileName;
      if (name != L"." && name != L"..") names.push_back(Utf8(name));
    } while (FindNextFileW(search, &entry));
    if (GetLastError() != ERROR_NO_MORE_FILES) failure = LastSystemError(SystemCall::ListFolder);
    FindClose(search);
    if (failure) return *failure;
    return names;
  }

  EntryKind Probe(const std::string& name) override {
    const DWORD attributes = GetFileAttributesW(Wide(name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::Missing;
    // A hidden or system file is not one of the folder's ordinary files;
    // read-only and archive marks do not matter.
    constexpr DWORD kNotOrdinary = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return (attributes & kNotOrdinary) == 0 ? EntryKind::OrdinaryFile : EntryKind::Other;
  }

  Result<FileHandle> OpenExisting(const std::string& name, ChannelAccess access) override {
    const HANDLE file = OpenHeld(Wide(name), DesiredAccess(access), kShareAll, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return LastSystemError(SystemCall::Open);
    // A device name (CON, NUL, a pipe) opens too, but it is no file: the
    // requests of a file are no function of it.
    if (!IsDisk(file)) {
      CloseHandle(file);
      return SystemErrorFor(ERROR_INVALID_FUNCTION, SystemCall::Open);
    }
    return Keep(file);
  }

  Result<FileHandle> CreateExclusive(const std::string& name) override {
    // CREATE_NEW refuses any entry of the name that is already there.
    const HANDLE file = OpenHeld(Wide(name), GENERIC_READ | GENERIC_WRITE, kShareAll, CREATE_NEW);
    if (file == INVALID_HANDLE_VALUE) return LastSystemError(SystemCall::Create);
    return Keep(file);
  }

  Result<std::size_t> ReadAt(FileHandle file, std::span<std::byte> into,
                             std::int64_t offset) override {
    DWORD got = 0;
    // A range locked by another program refuses the read for as long.
    if (!AskWhileHeldElsewhere([&] {
          OVERLAPPED position = At(offset);
          return ReadFile(HandleOf(file), into.data(), static_cast<DWORD>(into.size()), &got,
                          &position);
        })) {
      // A read from a position at or beyond the end reports the end as a
      // failure when the position is given; it is simply nothing to read.
      if (GetLastError() == ERROR_HANDLE_EOF) return std::size_t{0};
      return LastSystemError(SystemCall::Read);
    }
    return std::size_t{got};
  }

  Result<std::size_t> WriteAt(FileHandle file, std::span<const std::byte> bytes,
                              std::int64_t offset) override {
    // A null write's effect is up to the file system (it may touch the
    // stamps), so nothing to write is asked of nobody.
    if (bytes.empty()) return std::size_t{0};
    DWORD put = 0;
    if (!AskWhileHeldElsewhere([&] {
          OVERLAPPED position = At(offset);
          return WriteFile(HandleOf(file), bytes.data(), static_cast<DWORD>(bytes.size()), &put,
                           &position);
        })) {
      // A full disk shows as the short write that it is; the channels
      // answer that with 61.
      const DWORD code = GetLastError();
      if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL) return std::size_t{put};
      return SystemErrorFor(code, SystemCall::Write);
    }
    return std::size_t{put};
  }

  Status SetModified(FileHandle file, std::optional<std::time_t> when) override {
    FILETIME modified{};
    if (when) {
      modified = FileTimeOf(*when);
    } else {
      GetSystemTimeAsFileTime(&modified);
    }
    // The creation and access times stay.
    return StatusOf(SetFileTime(HandleOf(file), nullptr, nullptr, &modified),
                    SystemCall::SetModified);
  }

  Result<std::time_t> ReadModified(FileHandle file) override {
    FILETIME modified{};
    if (!GetFileTime(HandleOf(file), nullptr, nullptr, &modified)) {
      return LastSystemError(SystemCall::ReadModified);
    }
    return TimeOf(modified);
  }

  Status SetModifiedByName(const std::string& name, std::time_t when) override {
    // A fresh handle that may only write attributes.
    const HANDLE file =
        OpenHeld(Wide(name), FILE_WRITE_ATTRIBUTES, kShareAll | FILE_SHARE_DELETE, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return LastSystemError(SystemCall::SetModifiedByName);
    const FILETIME modified = FileTimeOf(when);
    Status set =
        StatusOf(SetFileTime(file, nullptr, nullptr, &modified), SystemCall::SetModifiedByName);
    CloseHandle(file);
    return set;
  }

  Result<std::time_t> ReadModifiedByName(const std::string& name) override {
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    const std::wstring wide = Wide(name);
    if (!AskWhileHeldElsewhere([&] {
          return GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &attributes);
        })) {
      return LastSystemError(SystemCall::ReadModifiedByName);
    }
    return TimeOf(attributes.ftLastWriteTime);
  }

  Status Sync(FileHandle file) override {
    return StatusOf(FlushFileBuffers(HandleOf(file)), SystemCall::Sync);
  }

  Status Close(FileHandle file) override {
    const auto found = handles_.find(file.value);
    if (found == handles_.end()) return SystemErrorFor(ERROR_INVALID_HANDLE, SystemCall::Close);
    const HANDLE handle = found->second;
    handles_.erase(found);
    if (claims_.contains(file.value)) Release(file.value, handle);
    return StatusOf(CloseHandle(handle), SystemCall::Close);
  }

  Status Rename(const std::string& from, const std::string& to) override {
    // Without MOVEFILE_REPLACE_EXISTING an entry of the new name is never
    // replaced. Write-through is promised only for a move made as a copy
    // and a deletion; a rename on one volume is made durable by SyncFolder.
    const std::wstring old_name = Wide(from);
    const std::wstring new_name = Wide(to);
    if (AskWhileHeldElsewhere([&] {
          return MoveFileExW(old_name.c_str(), new_name.c_str(), MOVEFILE_WRITE_THROUGH);
        })) {
      return {};
    }
    const DWORD code = GetLastError();
    SystemError error = SystemErrorFor(code, SystemCall::Rename);
    error.name_taken = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
    return error;
  }

  Status Remove(const std::string& name) override {
    const std::wstring wide = Wide(name);
    return StatusOf(AskWhileHeldElsewhere([&] { return DeleteFileW(wide.c_str()); }),
                    SystemCall::Remove);
  }

  // A rename on one volume changes metadata only, which the file system
  // writes when it likes (NTFS logs it and writes its log lazily); Windows
  // promises MOVEFILE_WRITE_THROUGH only for a move made as a copy. A flush
  // writes a file's data and metadata, its name among them, and commits
  // NTFS's log up to them: the renamed file is flushed, opened again, and
  // then the folder, whose entries hold the new name, where the file system
  // flushes a folder at all. (A flush of the whole volume would need an
  // administrator and write every file of the volume, for no more.)
  Status SyncFolder(const std::string& entry) override {
    const HANDLE file =
        OpenHeld(Wide(entry), GENERIC_WRITE, kShareAll | FILE_SHARE_DELETE, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return LastSystemError(SystemCall::SyncFolder);
    Status flushed = StatusOf(FlushFileBuffers(file), SystemCall::SyncFolder);
    CloseHandle(file);
    if (!flushed.ok()) return flushed;
    return FlushFolder();
  }

  // The claim is a named mutex that stands for the folder. A mutex whose
  // owner dies is given to the next that asks (abandoned), so no claim
  // outlives its process, and nothing is made on the disk. The ways on the
  // disk itself do not serve: a byte-range lock needs a file, and none of
  // the game's files need be there; an open of the folder that denies
  // sharing would also refuse the open of the folder that the system makes
  // for the backup's rename. The mutex reaches every session of this
  // machine (Global), not another machine through a shared folder. Its name
  // comes from the folder's identity (claim_names.h), unique on every file
  // system, so that two folders never share a claim.
  Result<FileHandle> ClaimFolder() override {
    const std::wstring name = FolderClaimName();
    if (name.empty()) return LastSystemError(SystemCall::ClaimFolder);
    return Claim(name, SystemCall::ClaimFolder);
  }

  // A file's claim is a mutex as well, named from the file's identity, so
  // that the file reached from another folder through a link names it too.
  Result<FileHandle> ClaimFile(FileHandle file) override {
    const std::wstring name = ClaimNameOf(HandleOf(file), L"file");
    if (name.empty()) return LastSystemError(SystemCall::ClaimFile);
    return Claim(name, SystemCall::ClaimFile);
  }

 private:
  // Flushes the current folder. A folder that cannot be opened for writing
  // (its user may add files but nothing else), or a file system that
  // flushes no folder, leaves the renamed file's flush to stand alone.
  static Status FlushFolder() {
    const auto cannot_here = [](DWORD code) {
      return code == ERROR_ACCESS_DENIED || code == ERROR_INVALID_FUNCTION ||
             code == ERROR_INVALID_PARAMETER || code == ERROR_NOT_SUPPORTED;
    };
    // Writing the folder's data is adding a file to it: the right that the
    // run needed for its backup, and all that a flush asks of the handle.
    const HANDLE folder = OpenHeld(L".", FILE_ADD_FILE, kShareAll | FILE_SHARE_DELETE,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (folder == INVALID_HANDLE_VALUE) {
      if (cannot_here(GetLastError())) return {};
      return LastSystemError(SystemCall::SyncFolder);
    }
    Status flushed;
    if (!FlushFileBuffers(folder) && !cannot_here(GetLastError())) {
      flushed = LastSystemError(SystemCall::SyncFolder);
    }
    CloseHandle(folder);
    return flushed;
  }

  // The claim of the mutex `name`, or the failure of `call`: the lock
  // violation (70) while another holds it.
  Result<FileHandle> Claim(const std::wstring& name, SystemCall call) {
    const auto held = [call] { return SystemErrorFor(ERROR_LOCK_VIOLATION, call); };
    if (ClaimsHeldHere().contains(name)) return held();
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) {
      // A mutex of the name lives only while a handle to it is open: a run
      // of another user holds it, whose mutex this user may not open.
      if (GetLastError() == ERROR_ACCESS_DENIED) return held();
      return LastSystemError(call);
    }
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
      const SystemError failure = waited == WAIT_TIMEOUT ? held() : LastSystemError(call);
      CloseHandle(mutex);
      return failure;
    }
    ClaimsHeldHere().insert(name);
    const FileHandle claim = Keep(mutex);
    claims_[claim.value] = name;
    return claim;
  }

  void Release(int number, HANDLE mutex) {
    ReleaseMutex(mutex);
    ClaimsHeldHere().erase(claims_[number]);
    claims_.erase(number);
  }

  FileHandle Keep(HANDLE handle) {
    const int number = next_number_++;
    handles_[number] = handle;
    return FileHandle{number};
  }

  HANDLE HandleOf(FileHandle file) const {
    const auto found = handles_.find(file.value);
    return found == handles_.end() ? INVALID_HANDLE_VALUE : found->second;
  }

  // Handles are pointers; the seam passes small numbers that stand for them.
  std::map<int, HANDLE> handles_;
  std::map<int, std::wstring> claims_;  // the handles that hold a claim, by number
  int next_number_ = 1;
};

}  // namespace

std::unique_ptr<FileSystem> NewPlatformFileSystem() {
  return std::make_unique<WindowsFileSystem>();
}

}  // namespace tileswap::files
