/*
 * Reads pairs a chunk at a time into one text buffer, while a digest carried across calls takes in
 * every pair read.
 */
#include "batch/pair_chunk.hpp"

#include <cstring>

#include "common/pair.hpp"
#include "reference/read_pair.hpp"

namespace okikae {

// The size goes in first, so "ab", "c" and "a", "bc" differ; 11 bytes mix 11, one word, then three
// bytes zero-padded.
void PairDigest::add(std::string_view text) {
  mix(text.size());
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    mix(word);
  }
  std::uint64_t last = 0;
  std::memcpy(&last, text.data() + at, text.size() - at);
  mix(last);
}

void PairDigest::mix(std::uint64_t word) {
  state_ = (state_ ^ word) * 0x9E3779B97F4A7C15;
  state_ ^= state_ >> 29;
}

bool PairChunk::read(TextReader& reference, PairDigest& digest) {
  texts_.clear();
  pairs_.clear();
  // Sizes are checked before reading, so the last pair may pass kChunkBytes.
  while (pairs_.size() < kChunkPairs && texts_.size() < kChunkBytes &&
         read_pair(reference, search_, replacement_)) {
    // Digested before the filter, so skipped pairs count too.
    digest.add(search_);
    digest.add(replacement_);
    if (!can_change(search_, replacement_)) continue;
    pairs_.push_back({static_cast<std::uint32_t>(texts_.size()),
                      static_cast<std::uint8_t>(search_.size()),
                      static_cast<std::uint8_t>(replacement_.size())});
    texts_ += search_;
    texts_ += replacement_;
  }
  return !pairs_.empty();
}

}  // namespace okikae
