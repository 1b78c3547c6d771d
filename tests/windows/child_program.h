// The built program started as a child process with the standard handles
// that a test gives it, in a folder of the test's choice.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace tileswap::testing {

// The three standard handles of a child, each as given: a null handle or
// INVALID_HANDLE_VALUE starts the child without it.
struct StandardHandles {
  HANDLE input;
  HANDLE output;
  HANDLE error;
};

class ChildProgram {
 public:
  // Starts tileswap.exe with `arguments` (as typed after the program's
  // name) in `folder`. The handles must be inheritable; standard error goes
  // where standard output goes unless `error` is given.
  ChildProgram(const std::wstring& arguments, const std::filesystem::path& folder, HANDLE input,
               HANDLE output, HANDLE error = nullptr);
  ChildProgram(const std::wstring& arguments, const std::filesystem::path& folder,
               StandardHandles handles);
  // Ends a child that is still running, so that no test leaves one behind.
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  bool Running() const;
  // Waits for the end and gives the exit code.
  DWORD Wait();

 private:
  PROCESS_INFORMATION process_{};
};

// A file of the test's, inheritable, for a child's standard output; reads
// back what was written into it. Removed at its end.
class OutputFile {
 public:
  explicit OutputFile(const std::filesystem::path& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  HANDLE Handle() const { return handle_; }
  std::string Contents() const;

 private:
  std::filesystem::path path_;
  HANDLE handle_;
};

}  // namespace tileswap::testing
