// Marks on numbers 0..n-1 that are all taken off together, in a bit each: a rewriter keeps
// a few per thread for every held pair, so they must stay small.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/limits.hpp"
#include "substitute/bits.hpp"

namespace okikae {

class MarkSet {
 public:
  // Marks for the numbers below `size`, none set.
  explicit MarkSet(std::size_t size)
      : bits_((size + 63) / 64, 0), most_listed_(std::max<std::size_t>(64, size / 64)) {
    listed_.reserve(most_listed_);
  }

  // Whether `number` is marked.
  bool has(std::uint32_t number) const { return has_bit(bits_, number); }

  // Marks `number`, which is not marked. Never allocates, so a mark is never left half set
  // (set, but not taken off by `clear`) when memory runs out.
  void mark(std::uint32_t number) {
    set_bit(bits_, number);
    if (listed_.size() < most_listed_)
      listed_.push_back(number);
    else
      overflowed_ = true;
  }

  // Takes every mark off: those listed one by one, or, once more were set than listed (so
  // at least one set per word cleared), every word.
  void clear() {
    if (overflowed_) {
      std::fill(bits_.begin(), bits_.end(), 0);
    } else {
      for (const std::uint32_t number : listed_) bits_[number >> 6] = 0;
    }
    listed_.clear();
    overflowed_ = false;
  }

  // Bytes the marks take for `size` numbers, the list of set ones included, in two heap blocks.
  static constexpr std::size_t bytes_for(std::size_t size) {
    return (size + 63) / 64 * sizeof(std::uint64_t) +
           std::max<std::size_t>(64, size / 64) * sizeof(std::uint32_t) + 2 * kHeapBlockOverhead;
  }

 private:
  std::vector<std::uint64_t> bits_;
  std::vector<std::uint32_t> listed_;  // numbers marked, while there are few enough
  std::size_t most_listed_;            // listed at most: one per 64 numbers, 64 at least
  bool overflowed_ = false;            // more were marked than listed
};

}  // namespace okikae
