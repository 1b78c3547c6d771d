// Bytes for tests: from text, in patterns that tell files apart, cut out of
// others, and whole files read and written at once.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

namespace tileswap::testing {

using Bytes = std::vector<std::byte>;

Bytes BytesOf(std::string_view text);
// `size` bytes of a pattern that differs per `seed`.
Bytes PatternBytes(std::size_t size, unsigned seed = 1);
// Bytes [from, to) of `bytes`, cut at its end.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to);

// A file's bytes in one read; empty when it cannot be read.
Bytes ReadWholeFile(const std::filesystem::path& path);
// Makes `path` a file holding exactly `bytes`; throws when it cannot.
void WriteWholeFile(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace tileswap::testing
