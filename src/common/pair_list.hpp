// A list of replacement pairs with all their texts in one store: a pair costs its texts and
// an entry of 12 bytes, so that a list of a million short pairs stays small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "common/limits.hpp"
#include "common/pair.hpp"

namespace okikae {

// The texts of one pair, viewed where they are kept.
struct PairView {
  PairView(std::string_view search_text, std::string_view replacement_text)
      : search(search_text), replacement(replacement_text) {}
  PairView(const Pair& pair) : search(pair.search), replacement(pair.replacement) {}  // NOLINT

  std::string_view search;
  std::string_view replacement;
};

class PairList {
 public:
  PairList() = default;
  // The pairs of `pairs`, in order; lets a list be written out as Pairs.
  PairList(const std::vector<Pair>& pairs);  // NOLINT: implicit on purpose

  // Appends a pair; each text holds at most 65535 bytes (a reference file's, 255). Throws
  // std::bad_alloc when memory, or the 4 GiB the store can address, runs out.
  void add(std::string_view search, std::string_view replacement);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // The pair numbered `i` (from 0, in list order).
  PairView operator[](std::size_t i) const {
    const Entry entry = entries_[i];
    const char* texts = blocks_[entry.at >> kBlockBits].get() + (entry.at & kBlockMask);
    return {std::string_view(texts, entry.search),
            std::string_view(texts + entry.search, entry.replacement)};
  }

  // A number the list's owner keeps with pair `i`, 0 until set: it sits beside the pair's
  // entry, so that reading one brings the other into the cache.
  std::uint32_t tag(std::size_t i) const { return entries_[i].tag; }
  void set_tag(std::size_t i, std::uint32_t tag) { entries_[i].tag = tag; }

  // Keeps the pairs for which `keep(PairView)` holds, in order; their texts stay where they
  // are, and their tags with them.
  template <typename Keep>
  void keep_if(Keep keep) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (keep((*this)[i])) entries_[kept++] = entries_[i];
    entries_.resize(kept);
  }

  // Bytes of one pair's entry, its texts aside: where they are, their sizes and its tag.
  static constexpr std::size_t kEntryBytes = 12;
  // Entries held at most, per entry in use: the list grows by an eighth at a time.
  static constexpr double kEntrySlack = 1.125;
  // Bytes of a block of texts once the list is large. A pair's texts are never split, so a
  // block ends with less than a pair's texts unused (510 bytes for a reference file's).
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

  // Bytes a list of `pairs` pairs whose texts add up to `text_bytes` takes at most, in heap
  // blocks: its entries, grown by an eighth at a time; its texts, a byte a pair for the ends
  // of blocks that a pair's texts did not fit, and the last block not yet full; the blocks
  // (4 KiB, doubling up to 1 MiB: fewer than ten below 1 MiB) and their list.
  static constexpr std::size_t bytes_for(std::size_t pairs, std::size_t text_bytes) {
    const std::size_t blocks = text_bytes / kBlockBytes + 11;
    return (pairs + pairs / 8 + 16) * kEntryBytes + kHeapBlockOverhead + text_bytes + pairs +
           kBlockBytes + blocks * (kHeapBlockOverhead + sizeof(void*)) + kHeapBlockOverhead;
  }

 private:
  static constexpr unsigned kBlockBits = 20;
  static constexpr std::uint32_t kBlockMask = (std::uint32_t{1} << kBlockBits) - 1;
  static constexpr std::size_t kFirstBlockBytes = 4096;

  // Where a pair's texts are: search then replacement from `at` (the block's number in
  // the bits above kBlockBits, the offset in it below), their sizes, and its tag.
  struct Entry {
    std::uint32_t at;
    std::uint16_t search;
    std::uint16_t replacement;
    std::uint32_t tag;
  };
  static_assert(sizeof(Entry) == kEntryBytes);

  std::vector<Entry> entries_;
  std::vector<std::unique_ptr<char[]>> blocks_;  // 4 KiB, doubling up to 1 MiB each
  std::size_t block_size_ = 0;                   // bytes of the last block
  std::size_t block_used_ = 0;                   // bytes of the last block in use
};

// Consecutive pairs of a list, which must outlive the span.
class PairSpan {
 public:
  PairSpan(const PairList& list)  // NOLINT: a whole list is a span
      : list_(&list), first_(0), count_(static_cast<std::uint32_t>(list.size())) {}
  PairSpan(const PairList&& list) = delete;
  PairSpan(const PairList& list, std::uint32_t first, std::uint32_t count)
      : list_(&list), first_(first), count_(count) {}

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  PairView operator[](std::size_t i) const { return (*list_)[first_ + i]; }

 private:
  const PairList* list_;
  std::uint32_t first_;
  std::uint32_t count_;
};

}  // namespace okikae
