// The contents of a file in memory, kept in pages that copies share until
// one of them writes. Copying a whole folder's state is then cheap, which
// lets a fault sweep start thousands of runs from the same files and keep
// each file's last synced contents beside its current ones.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace tileswap::testing {

class PagedBytes {
 public:
  static constexpr std::size_t kPageSize = 1024;

  PagedBytes() = default;
  explicit PagedBytes(std::span<const std::byte> bytes) { Write(0, bytes); }

  std::size_t Size() const { return size_; }
  // Copies up to `into.size()` bytes from `offset` on; gives the count.
  std::size_t Read(std::size_t offset, std::span<std::byte> into) const;
  // Writes `bytes` at `offset`, growing the file; a gap reads as zeros.
  void Write(std::size_t offset, std::span<const std::byte> bytes);
  // Bytes [from, to), cut at the end of the file.
  std::vector<std::byte> Slice(std::size_t from, std::size_t to) const;
  std::vector<std::byte> All() const { return Slice(0, size_); }

  // Same length and bytes. Shared pages compare without being read.
  friend bool operator==(const PagedBytes& left, const PagedBytes& right);
  // Same length and bytes outside [from, to).
  friend bool SameOutside(const PagedBytes& left, const PagedBytes& right, std::size_t from,
                          std::size_t to);
  // Whether `left` from `left_from` and `right` from `right_from` hold the
  // same `length` bytes, both stretches lying within their files.
  friend bool SameBytes(const PagedBytes& left, std::size_t left_from, const PagedBytes& right,
                        std::size_t right_from, std::size_t length);

 private:
  using Page = std::array<std::byte, kPageSize>;
  // A page never written reads as zeros, so a large file with a few
  // written stretches costs only those stretches.
  const Page* PageAt(std::size_t index) const;
  // The bytes of page `index`, zeros for a page never written.
  const std::byte* PageBytes(std::size_t index) const;

  std::size_t size_ = 0;
  // The written pages by index, in order: few, so a sorted vector is the
  // cheapest table to copy and to search.
  std::vector<std::pair<std::size_t, std::shared_ptr<const Page>>> pages_;
};

}  // namespace tileswap::testing
