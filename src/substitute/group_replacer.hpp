// Applies a group of pairs that cannot interact (see pair_groups.hpp) in one pass.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/pair.hpp"
#include "substitute/replace_all.hpp"

namespace okikae {

class GroupReplacer {
 public:
  // `members` (non-empty search texts, at most 65535 pairs, none able to interact with a
  // later one) must outlive the replacer.
  explicit GroupReplacer(std::span<const Pair> members);

  // As applying `replace_all` with each member in turn, the limit checked after each: every
  // occurrence of every member's search text in `line` replaced, leftmost first, in one
  // pass. `out` must not share storage with `line`.
  [[nodiscard]] ReplaceResult replace(std::string_view line, std::string& out, std::size_t limit,
                                      ReplacementObserver* observer) const;

 private:
  static constexpr std::uint16_t kNone = 0xFFFF;

  // Members whose search texts begin with the same two bytes: by_prefix_[begin, end).
  struct PrefixRun {
    std::uint16_t prefix;
    std::uint32_t begin, end;
  };

  // The member whose search text starts at `text[at]`, or kNone.
  std::uint16_t match_at(std::string_view text, std::size_t at) const;
  // Whether some pass could outgrow `limit`, counted before anything is written; the exact
  // size of the result otherwise, or an upper bound when counting was not needed.
  bool too_long(std::string_view line, std::size_t limit, std::size_t& size) const;

  std::span<const Pair> members_;
  std::array<std::uint64_t, 4> starts_{};   // bit per first byte of some search text
  std::vector<std::uint16_t> single_;       // by byte: its 1-byte member, or kNone
  std::array<std::uint64_t, 64> filter_{};  // bit per hash of a longer text's first 2 bytes
  std::vector<PrefixRun> prefixes_;         // sorted by prefix
  std::vector<std::uint16_t> by_prefix_;    // members of 2 or more bytes, by prefix
  std::size_t shortest_ = SIZE_MAX;         // shortest search text
  std::size_t most_growth_ = 0;             // largest replacement-minus-search growth
};

}  // namespace okikae
