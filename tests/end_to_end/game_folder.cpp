#include "end_to_end/game_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tileswap::end_to_end {

Bytes Pattern(std::size_t size, unsigned seed) {
  Bytes bytes(size);
  std::uint32_t state = seed * 2654435761u + 7u;
  for (char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to) {
  to = std::min(to, bytes.size());
  from = std::min(from, to);
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

Bytes WithRegion(Bytes archive, const Bytes& region) {
  if (archive.size() < kRegionStart + region.size()) archive.resize(kRegionStart + region.size());
  std::copy(region.begin(), region.end(), archive.begin() + kRegionStart);
  return archive;
}

void GameFolder::Write(const std::string& name, const Bytes& bytes) {
  std::ofstream out(Path() / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

Bytes GameFolder::Read(const std::string& name) const {
  std::ifstream in(Path() / name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool GameFolder::Has(const std::string& name) const {
  return std::filesystem::exists(std::filesystem::symlink_status(Path() / name));
}

std::vector<std::string> GameFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::time_t GameFolder::Modified(const std::string& name) const {
  struct stat status {};
  if (::stat((Path() / name).c_str(), &status) != 0) throw std::runtime_error("no " + name);
  return status.st_mtim.tv_sec;
}

void GameFolder::SetTimes(const std::string& name, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  if (::utimensat(AT_FDCWD, (Path() / name).c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot set the times of " + name);
  }
}

PipedRun GameFolder::Run(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& launcher) const {
  PipedProgram program(arguments, Path(), std::nullopt, false, launcher);
  return program.Finish();
}

std::string PlainScreen(const std::vector<std::string>& rows) {
  std::string text;
  for (const auto& row : rows)
    text += row + "\n";
  return text;
}

}  // namespace tileswap::end_to_end
