// Tells, for a search text, which of a set of texts (the pieces of a batch) may hold it, so
// that a pair whose search text no piece holds costs a few lookups, not a scan of the batch.
// Every window of 1, 2 and 4 bytes of every text is filed under its bucket with the number
// of its text. A search text of 1 byte is looked for in the texts filed under its byte, one
// of 2 or 3 bytes in those under the rarest of its 2-byte windows, a longer one in those
// under the rarest of its 4-byte windows; a window no text holds rules the search text out.
// 4-byte windows share hashed buckets, so a text named may not hold the search text: the
// caller always checks. When a text changes, the windows around the change are added, so
// the index never misses a text; windows that went away stay, which costs only a check.
// A text's number takes 2 bytes where the texts are few enough, 4 past that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace okikae {

class TextIndex {
 public:
  // Texts longer than this are not filed: they are named for every search text.
  static constexpr std::size_t kLongestFiled = std::size_t{64} * 1024;

  // Files every window of `texts`, numbered from 0, forgetting what was filed before.
  void build(std::span<const std::string_view> texts);

  // Files the windows of text `number`, now `text`, that overlap [at, at + length), or that
  // span position `at` when `length` is 0: the windows a change there can have brought in.
  void add_around(std::uint32_t number, std::string_view text, std::size_t at, std::size_t length);

  // Texts numbered at most this many are filed in 2 bytes each, more in 4.
  static constexpr std::size_t kMostNarrowTexts = std::size_t{1} << 16;

  // Whether so many windows were added since `build` that building again pays.
  bool wants_rebuild() const { return added_count_ > rebuild_after(); }

  // Calls `visit(number)` for every text that may hold `search` (not empty); a text may be
  // named more than once.
  template <class Visit>
  void for_candidates(std::string_view search, Visit&& visit) const {
    const std::uint32_t bucket = best_bucket(search);
    if (bucket != kNoBucket) {
      const std::uint32_t begin = base_start_[bucket], end = base_start_[bucket + 1];
      if (narrow_) {
        for (std::uint32_t i = begin; i < end; ++i) visit(std::uint32_t{base16_[i]});
      } else {
        for (std::uint32_t i = begin; i < end; ++i) visit(base32_[i]);
      }
      for (std::uint32_t node = added_head_[bucket]; node != 0; node = added(node).next)
        visit(added(node).text);
    }
    for (const std::uint32_t text : unfiled_) visit(text);
  }

 private:
  static constexpr std::uint32_t kNoBucket = UINT32_MAX;

  // A window added after `build`: a text under a bucket, in a list per bucket.
  struct Added {
    std::uint32_t text;
    std::uint32_t next;  // the next in the bucket's list, numbered from 1; 0: none
  };
  // Added windows live in blocks that never move, so that adding never copies them.
  static constexpr unsigned kAddedBlockShift = 14;
  static constexpr std::size_t kAddedBlock = std::size_t{1} << kAddedBlockShift;
  // The added window numbered `node` (from 1).
  const Added& added(std::uint32_t node) const {
    return added_blocks_[(node - 1) >> kAddedBlockShift][(node - 1) & (kAddedBlock - 1)];
  }

  // Windows added since `build` past which building again pays: an eighth of those filed,
  // so that the added ones, at 8 bytes each, stay within the filed ones' memory.
  std::size_t rebuild_after() const { return filed_ / 8 + (1 << 16); }
  // Sizes the tables for `bytes` of text.
  void size_for(std::size_t bytes);
  // The bucket of the window of `width` bytes at `bytes`, and its filter bit for width 4.
  std::uint32_t bucket_of(const unsigned char* bytes, std::size_t width) const;
  std::uint32_t filter_bit_of(const unsigned char* bytes) const;
  // Calls `file(bucket, window start)` for every window of `text` starting in [from, to).
  template <class File>
  void for_windows(std::string_view text, std::size_t from, std::size_t to, std::size_t width,
                   File&& file) const;
  // The bucket whose texts are to be checked for `search`, or kNoBucket when no text can
  // hold it.
  std::uint32_t best_bucket(std::string_view search) const;
  // Whether any text was filed under `bucket`.
  bool filled(std::uint32_t bucket) const {
    return base_start_[bucket + 1] != base_start_[bucket] || added_head_[bucket] != 0;
  }

  unsigned wide_bits_ = 10;                // 4-byte buckets: a hash of this many bits
  unsigned filter_bits_ = 16;              // filter: a hash of this many bits
  std::vector<std::uint32_t> base_start_;  // per bucket: its texts in the base, and one past
  std::vector<std::uint16_t> base16_;      // the base, with few texts: text numbers filed by
                                           //   build, by bucket
  std::vector<std::uint32_t> base32_;      // the base, with more than kMostNarrowTexts texts
  bool narrow_ = true;                     // the base is base16_
  std::size_t filed_ = 0;                  // text numbers in the base
  std::vector<std::uint32_t> added_head_;  // per bucket: number of its last Added, 0: none
  std::vector<std::unique_ptr<Added[]>> added_blocks_;  // windows added since build
  std::size_t added_count_ = 0;                         // how many, numbered from 1
  std::vector<std::uint64_t> filter_;                   // bit per hashed 4-byte window filed
  std::vector<std::uint32_t> unfiled_;                  // texts too long to file
  std::vector<bool> is_unfiled_;                        // per text: in unfiled_
};

}  // namespace okikae
