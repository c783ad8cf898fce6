// The streamed pairs, read from the reference file a chunk at a time: every thread applies
// the pairs of one chunk while the thread that reads reads the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_reader.hpp"

namespace okikae {

// Streamed pairs read at once, at most.
inline constexpr std::size_t kChunkPairs = 16 * 1024;
inline constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

// A checksum of the texts read, in order: a pass over other bytes gives another.
class PairDigest {
 public:
  // Counts `text` in, its length with it.
  void add(std::string_view text);
  std::uint64_t value() const { return state_; }

 private:
  void mix(std::uint64_t word);
  std::uint64_t state_ = 0x243F6A8885A308D3;
};

// Pairs of the reference file read in file order, their texts one after another.
class PairChunk {
 public:
  // Reads the next pairs that can change a text, every pair read counted into `digest`;
  // false when none was read (the end of the file, or a failed read: reference.failed()).
  bool read(TextReader& reference, PairDigest& digest);

  std::size_t size() const { return pairs_.size(); }
  std::string_view search(std::size_t i) const {
    return std::string_view(texts_).substr(pairs_[i].at, pairs_[i].search);
  }
  std::string_view replacement(std::size_t i) const {
    return std::string_view(texts_).substr(pairs_[i].at + pairs_[i].search, pairs_[i].replacement);
  }

 private:
  struct Entry {
    std::uint32_t at;                  // in texts_: the search text, then the replacement text
    std::uint8_t search, replacement;  // sizes, at most 255
  };
  std::string texts_;
  std::vector<Entry> pairs_;
  std::string search_, replacement_;  // the pair being read
};

}  // namespace okikae
