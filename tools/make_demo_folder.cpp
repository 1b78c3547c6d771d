// Creates a demo game folder: a synthetic archive of the full game's size and
// a synthetic data file, so the program can be tried without any game data.
// The bytes are generated text and a counter pattern; none comes from a game.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

namespace {

constexpr std::uintmax_t kArchiveSize = 26'524'524;
constexpr std::uintmax_t kDataSize = 266'240;

// Writes `size` bytes: `label` repeated, each copy followed by its number, so
// every stretch of the file is recognisable in a hex dump.
bool WriteSynthetic(const std::filesystem::path& path, std::uintmax_t size,
                    std::string_view label) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::uintmax_t written = 0;
  for (std::uintmax_t line = 0; written < size; ++line) {
    std::string chunk = std::string(label) + " #" + std::to_string(line) + "\n";
    if (chunk.size() > size - written) chunk.resize(static_cast<std::size_t>(size - written));
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    written += chunk.size();
  }
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_demo_folder FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::filesystem::remove(folder / "TILESWAP.DA2", error);
  const bool ok =
      WriteSynthetic(folder / "DUKE3D.GRP", kArchiveSize,
                     "SYNTHETIC DEMO ARCHIVE, NOT GAME DATA") &&
      WriteSynthetic(folder / "TILESWAP.DA1", kDataSize, "synthetic replacement bitmaps");
  if (!ok) {
    std::cerr << "make_demo_folder: cannot write into " << folder << "\n";
    return 1;
  }
  std::cout << "Demo folder ready: " << folder.string() << "\n";
  return 0;
}
