// The pairs queued for a piece, taken lowest first, in a bit per pair: a rewriter keeps one
// per thread for every held pair, so it must stay small.
//
// The rule of the queue and the rescan, which the indexed way (piece_rewriter.cpp) and the
// key scan (pair_index.cpp) keep and this file owns:
//   - pairs leave the queue in ascending order;
//   - a rescan after a unit changed the piece queues only pairs past that unit.
// So a pair taken is never queued again in the same piece, the units a piece meets come in
// list order, no pair is applied twice to one text, and the bits themselves are the queue.
// Debug builds assert both halves: `add` never queues at or below a pair taken, and a scan
// never starts below the floor (PairIndex::Scan).
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/limits.hpp"
#include "substitute/bits.hpp"

namespace okikae {

class PairQueue {
 public:
  // A queue for pair numbers below `size`, empty.
  explicit PairQueue(std::size_t size)
      : bits_((size + 63) / 64, 0), words_in_use_((bits_.size() + 63) / 64, 0) {}

  // Whether `pair` is queued; pairs below the last one taken never are.
  bool has(std::uint32_t pair) const { return has_bit(bits_, pair); }

  // Queues `pair`, which is not queued and lies above the last pair taken.
  void add(std::uint32_t pair) {
    assert(pair >= floor_ && !has(pair));
    set_bit(bits_, pair);
    words_in_use_[pair >> 12] |= std::uint64_t{1} << ((pair >> 6) & 63);
  }

  // The lowest queued pair, left queued; nullopt when none is.
  std::optional<std::uint32_t> peek() const {
    std::size_t word = floor_ >> 6;
    if (word >= bits_.size()) return std::nullopt;
    if (const std::uint64_t here = bits_[word] & (~std::uint64_t{0} << (floor_ & 63)))
      return static_cast<std::uint32_t>(word * 64 + std::countr_zero(here));
    // The next word in use, found by the words' own bits: no bit below the floor is set,
    // so no word before it is in use.
    for (std::size_t group = word >> 6; group < words_in_use_.size(); ++group) {
      const std::uint64_t in_use = words_in_use_[group];
      if (in_use == 0) continue;
      const std::size_t found = group * 64 + std::countr_zero(in_use);
      return static_cast<std::uint32_t>(found * 64 + std::countr_zero(bits_[found]));
    }
    return std::nullopt;
  }

  // The lowest queued pair, taken off; nullopt when none is.
  std::optional<std::uint32_t> take() {
    const auto pair = peek();
    if (pair) {
      std::uint64_t& word = bits_[*pair >> 6];
      word &= ~(std::uint64_t{1} << (*pair & 63));
      if (word == 0) words_in_use_[*pair >> 12] &= ~(std::uint64_t{1} << ((*pair >> 6) & 63));
      floor_ = *pair + 1;
    }
    return pair;
  }

  // The last pair taken, plus one: pairs below it cannot be queued again.
  std::uint32_t floor() const { return floor_; }

  // Empties the queue and lets every pair be queued again; costs the pairs still queued.
  void clear() {
    while (take()) {
    }
    floor_ = 0;
  }

  // Bytes the queue takes for `size` pairs, in two heap blocks.
  static constexpr std::size_t bytes_for(std::size_t size) {
    return ((size + 63) / 64 + (size + 4095) / 4096) * sizeof(std::uint64_t) +
           2 * kHeapBlockOverhead;
  }

 private:
  std::vector<std::uint64_t> bits_;          // bit per pair: queued
  std::vector<std::uint64_t> words_in_use_;  // bit per word of bits_: not zero
  std::uint32_t floor_ = 0;                  // every queued pair is at or above it
};

}  // namespace okikae
