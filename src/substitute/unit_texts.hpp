// The texts of the unit being cut, filed by hashes of their parts, so that whether a new
// search text can overlap any of them takes lookups in the length of the new text, not a
// comparison with every member.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace okikae {

class UnitTexts {
 public:
  // Texts up to this long are filed by every part; longer ones are kept whole and compared
  // one by one (`can_overlap`), as few lists hold them.
  static constexpr std::size_t kLongestFiled = 16;

  // Keys a unit's texts may file: its table stays within 128 KiB (16 Ki slots of 8 bytes),
  // whatever its texts hold.
  static constexpr std::size_t kMostKeys = 8 * 1024;
  // Keys one text files at the most: its suffixes, prefixes, parts touching neither end, and
  // itself.
  static constexpr std::size_t kMostKeysOfText =
      2 * kLongestFiled + (kLongestFiled - 1) * (kLongestFiled - 2) / 2 + 1;

  // Whether the texts of one more pair might not fit: the unit takes no more pairs.
  bool full() const { return filled_.size() + 2 * kMostKeysOfText > kMostKeys; }

  // Files `text`; an empty text is never overlapped and is not kept.
  void add(std::string_view text);

  // Whether `search` can overlap (`can_overlap`) some text added since the last clear. May
  // answer true for texts that cannot (two parts hashed alike), never false for texts that
  // can. Adds the lookups and byte comparisons made to `cost`.
  bool may_overlap(std::string_view search, std::size_t& cost);

  // Forgets every text added.
  void clear();

 private:
  // What a hash stands for: a text's suffix, prefix, a part of it touching neither end, or
  // the whole text.
  enum class Kind : std::uint64_t { kSuffix = 1, kPrefix, kInner, kWhole };

  // The key of a part of `length` bytes of kind `kind` whose polynomial hash is `hash`.
  static std::uint64_t key(std::uint64_t hash, std::size_t length, Kind kind);
  void insert(std::uint64_t key);
  bool contains(std::uint64_t key) const;
  // Hashes of `text`'s first 0, 1, ... bytes into `hashes`.
  void hash_prefixes(std::string_view text, std::vector<std::uint64_t>& hashes);
  // The hash of bytes [from, to) of the text whose prefix hashes are `hashes`.
  std::uint64_t part_hash(const std::vector<std::uint64_t>& hashes, std::size_t from,
                          std::size_t to) const {
    return hashes[to] - hashes[from] * powers_[to - from];
  }

  std::vector<std::uint64_t> slots_;    // an open table of keys, 0 where empty: a power of
                                        //   two of slots, at most half of them filled
  std::vector<std::uint32_t> filled_;   // the slots filled, to be emptied by clear()
  std::vector<std::string_view> long_;  // texts longer than kLongestFiled
  std::array<std::uint64_t, 4> whole_lengths_{};  // a bit per length of a filed text
  std::vector<std::uint64_t> hashes_;             // scratch: prefix hashes of the text at hand
  std::vector<std::uint64_t> powers_;             // the hash base's powers, as far as needed
};

}  // namespace okikae
