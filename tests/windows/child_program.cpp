/*
 * Starts the built program as a Windows child process with the standard handles and working folder
 * a test chooses, and ends it at destruction if it is still running. OutputFile creates an
 * inheritable file for a child's output, reads it back, and deletes it at its end.
 */
#include "child_program.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tileswap::testing {

namespace {

// The program's path as the build knows it. Under Wine that is a Unix path,
// which Windows reaches through Wine's drive Z:, the Unix root.
std::wstring ProgramPath() {
  std::wstring path = std::filesystem::path(TILESWAP_BINARY).wstring();
  // For example /out/tileswap.exe becomes Z:\out\tileswap.exe once the loop below turns the
  // slashes.
  if (!path.empty() && path.front() == L'/') path = L"Z:" + path;
  for (wchar_t& letter : path)
    if (letter == L'/') letter = L'\\';
  return path;
}

}  // namespace

ChildProgram::ChildProgram(const std::wstring& arguments, const std::filesystem::path& folder,
                           HANDLE input, HANDLE output, HANDLE error)
    : ChildProgram(arguments, folder,
                   StandardHandles{input, output, error != nullptr ? error : output}) {}

ChildProgram::ChildProgram(const std::wstring& arguments, const std::filesystem::path& folder,
                           StandardHandles handles) {
  const std::wstring program = ProgramPath();
  // Quoted so that a program path with spaces stays the first argument; the command line is passed
  // writable, since CreateProcessW may change it.
  std::wstring command_line = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = handles.input;
  startup.hStdOutput = handles.output;
  startup.hStdError = handles.error;
  // Handle inheritance is on (TRUE) so that the child receives the standard handles; `folder`
  // becomes its current folder.
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      folder.c_str(), &startup, &process_)) {
    throw std::runtime_error("cannot start " + std::filesystem::path(program).string());
  }
}

ChildProgram::~ChildProgram() {
  if (Running()) {
    // A forced end uses exit code 99; the wait makes sure the process is gone before its handles
    // are closed.
    TerminateProcess(process_.hProcess, 99);
    WaitForSingleObject(process_.hProcess, INFINITE);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

bool ChildProgram::Running() const {
  // A zero-time wait times out only while the process is alive.
  return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

DWORD ChildProgram::Wait() {
  WaitForSingleObject(process_.hProcess, INFINITE);
  // Stays 0 if the exit code cannot be read.
  DWORD code = 0;
  GetExitCodeProcess(process_.hProcess, &code);
  return code;
}

OutputFile::OutputFile(const std::filesystem::path& path) : path_(path) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // CREATE_ALWAYS empties any earlier file; shared reading lets Contents open it while this handle
  // is still open.
  handle_ = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path.string());
}

OutputFile::~OutputFile() {
  // Closed before the removal so that this handle no longer holds the file.
  CloseHandle(handle_);
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

std::string OutputFile::Contents() const {
  std::ifstream in(path_, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace tileswap::testing
