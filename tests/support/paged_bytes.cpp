/*
 * Stores a file's bytes as a sorted table of shared, copy-on-write pages keyed by page index, with
 * every page never written read from one static zero page. Read, Write and the comparisons split
 * each range at page ends and find each page by binary search in FirstAtOrAfter. Write puts a
 * fresh copy in place of any page it touches, so a PagedBytes copied earlier keeps the old page.
 * The comparisons use that sharing and skip pages whose pointers match.
 */
#include "support/paged_bytes.h"

#include <algorithm>
#include <cstring>

namespace tileswap::testing {

namespace {
constexpr std::array<std::byte, PagedBytes::kPageSize> kZeroPage{};
}  // namespace

namespace {

// The position of the first page at or after `index`. Written out by hand:
// the sweeps call it millions of times, also in unoptimised builds.
template <typename Table>
auto FirstAtOrAfter(Table& pages, std::size_t index) {
  // A lower-bound search over the sorted indexes: with pages 0, 3 and 7, index 5 gives the
  // position of page 7, and index 9 gives end().
  std::size_t low = 0;
  std::size_t high = pages.size();
  while (low < high) {
    const std::size_t middle = (low + high) / 2;
    if (pages[middle].first < index) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return pages.begin() + static_cast<std::ptrdiff_t>(low);
}

}  // namespace

const PagedBytes::Page* PagedBytes::PageAt(std::size_t index) const {
  const auto found = FirstAtOrAfter(pages_, index);
  // The position found may hold a later page, so its index must match exactly.
  return found == pages_.end() || found->first != index ? nullptr : found->second.get();
}

std::size_t PagedBytes::Read(std::size_t offset, std::span<std::byte> into) const {
  if (offset >= size_) return 0;
  // Example: size 2000, offset 1000, 100 bytes wanted: count is 100, read as 24 bytes from page 0
  // (in_page 1000) and then 76 from page 1.
  const std::size_t count = std::min(into.size(), size_ - offset);
  for (std::size_t done = 0; done < count;) {
    const std::size_t at = offset + done;
    const std::size_t in_page = at % kPageSize;
    const std::size_t piece = std::min(kPageSize - in_page, count - done);
    const Page* page = PageAt(at / kPageSize);
    const std::byte* from = (page ? page->data() : kZeroPage.data()) + in_page;
    std::memcpy(into.data() + done, from, piece);
    done += piece;
  }
  return count;
}

void PagedBytes::Write(std::size_t offset, std::span<const std::byte> bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const std::size_t at = offset + done;
    const std::size_t index = at / kPageSize;
    const std::size_t in_page = at % kPageSize;
    const std::size_t piece = std::min(kPageSize - in_page, bytes.size() - done);
    // Copy on write: other copies of this file keep the old page.
    auto page = std::make_shared<Page>();
    // `found` is not used after emplace, so it does not matter that inserting moves the later
    // entries.
    const auto found = FirstAtOrAfter(pages_, index);
    const bool there = found != pages_.end() && found->first == index;
    if (there) *page = *found->second;
    std::memcpy(page->data() + in_page, bytes.data() + done, piece);
    if (there) {
      found->second = std::move(page);
    } else {
      pages_.emplace(found, index, std::move(page));
    }
    done += piece;
  }
  // An empty write leaves the size alone, even at an offset past the end.
  if (!bytes.empty()) size_ = std::max(size_, offset + bytes.size());
}

std::vector<std::byte> PagedBytes::Slice(std::size_t from, std::size_t to) const {
  to = std::min(to, size_);
  // A range that starts past its end, or past the file, gives an empty vector.
  from = std::min(from, to);
  std::vector<std::byte> bytes(to - from);
  Read(from, bytes);
  return bytes;
}

bool operator==(const PagedBytes& left, const PagedBytes& right) {
  // With from = to = 0, the part before `from` is empty and the part from `to` on is the whole
  // page, so every byte is compared.
  return SameOutside(left, right, 0, 0);
}

bool SameOutside(const PagedBytes& left, const PagedBytes& right, std::size_t from,
                 std::size_t to) {
  if (left.size_ != right.size_) return false;
  // Only pages written in one of them and not shared need reading; pages
  // written in neither are zeros in both. Both tables are walked in order.
  auto a = left.pages_.begin();
  auto b = right.pages_.begin();
  while (a != left.pages_.end() || b != right.pages_.end()) {
    std::size_t index = 0;
    // Merges the two sorted tables: a page held by only one side is compared with the zero page of
    // the other.
    if (b == right.pages_.end() || (a != left.pages_.end() && a->first < b->first)) {
      index = (a++)->first;
    } else if (a == left.pages_.end() || b->first < a->first) {
      index = (b++)->first;
    } else {
      index = a->first;
      const bool shared = a->second == b->second;
      ++a;
      ++b;
      if (shared) continue;
    }
    const std::size_t start = index * PagedBytes::kPageSize;
    const std::size_t end = std::min(start + PagedBytes::kPageSize, left.size_);
    // The page's part before `from` and its part from `to` on.
    const std::pair<std::size_t, std::size_t> parts[] = {
        {start, std::min(end, std::max(start, from))},
        {std::max(start, std::min(end, to)), end},
    };
    for (const auto& [low, high] : parts) {
      if (low < high && !SameBytes(left, low, right, low, high - low)) return false;
    }
  }
  return true;
}

const std::byte* PagedBytes::PageBytes(std::size_t index) const {
  const Page* page = PageAt(index);
  return page ? page->data() : kZeroPage.data();
}

bool SameBytes(const PagedBytes& left, std::size_t left_from, const PagedBytes& right,
               std::size_t right_from, std::size_t length) {
  // Checked first, so that reads never go past either file's size.
  if (left_from + length > left.size_ || right_from + length > right.size_) return false;
  constexpr std::size_t kPage = PagedBytes::kPageSize;
  for (std::size_t done = 0; done < length;) {
    const std::size_t at_left = left_from + done;
    const std::size_t at_right = right_from + done;
    // Up to the nearer page end of the two.
    const std::size_t piece =
        std::min({kPage - at_left % kPage, kPage - at_right % kPage, length - done});
    const std::byte* a = left.PageBytes(at_left / kPage) + at_left % kPage;
    const std::byte* b = right.PageBytes(at_right / kPage) + at_right % kPage;
    // Equal pointers, meaning a shared page or both zero pages, skip the memcmp.
    if (a != b && std::memcmp(a, b, piece) != 0) return false;
    done += piece;
  }
  return true;
}

}  // namespace tileswap::testing
