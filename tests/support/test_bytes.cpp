/*
 * Builds byte vectors for tests from text, from a seeded pseudo-random pattern, or by cutting a
 * range out of others, and reads or writes whole files in binary.
 */
#include "support/test_bytes.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace tileswap::testing {

Bytes BytesOf(std::string_view text) {
  Bytes bytes(text.size());
  std::ranges::transform(text, bytes.begin(), [](char c) { return static_cast<std::byte>(c); });
  return bytes;
}

Bytes PatternBytes(std::size_t size, unsigned seed) {
  Bytes bytes(size);
  // The seed is scrambled into a 32-bit start; each byte is the top 8 bits of the next linear
  // congruential step, so equal seeds give equal bytes.
  std::uint32_t state = seed * 2654435761u + 12345u;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::byte>(state >> 24);
  }
  return bytes;
}

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to) {
  to = std::min(to, bytes.size());
  // Both ends are clamped: for 5 bytes, [3, 10) gives bytes 3 and 4, and [7, 10) gives none.
  from = std::min(from, to);
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

Bytes ReadWholeFile(const std::filesystem::path& path) {
  std::error_code failed;
  const auto size = std::filesystem::file_size(path, failed);
  std::ifstream in(path, std::ios::binary);
  if (failed || !in) return {};
  Bytes bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Trimmed to what was actually read, should fewer bytes arrive than the size said.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

void WriteWholeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // The stream state is checked only after the write, so a failure to open also throws here.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace tileswap::testing
