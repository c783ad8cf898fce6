// The pairs of a reference file that are held in memory: as many as fit a budget, read once,
// and what holding them costs. The rest are read from the file again for every batch of
// pieces (streamed_rewrite.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "common/pair.hpp"
#include "common/pair_list.hpp"
#include "common/text_reader.hpp"

namespace okikae {

// The memory that holding pairs takes, counted high from the sizes of what a plan and its
// rewriters build for them (held_pairs.cpp tells what is counted), at most kMostThreads
// threads rewriting.
class HeldCost {
 public:
  // The bytes, with a pair of these text sizes added.
  std::size_t bytes_with(std::size_t search_size, std::size_t replacement_size) const;
  // Counts a pair of these text sizes in.
  void add(std::size_t search_size, std::size_t replacement_size);
  // The bytes of the pairs counted in: 0 with none.
  std::size_t bytes() const;

 private:
  std::size_t pairs_ = 0;
  std::size_t text_bytes_ = 0;
  std::size_t one_byte_searches_ = 0;
  std::size_t wide_searches_ = 0;  // of 4 bytes or more, filed under 4-byte keys
};

namespace test_only {
// The memory that holding `pairs` takes: the budget that holds exactly them.
std::size_t held_bytes(std::span<const Pair> pairs);
}  // namespace test_only

// Pairs past which holding more costs more time than reading them again for every batch,
// where the reference file can be read again and most pairs cannot occur in the text: on
// 8 MiB of prose with dictionaries of short pairs, 200,000 pairs took 1.59 s all held and
// 1.10 s with 131,072 held; 130,000 took 0.89 s all held and 0.95 s with some streamed;
// 1,000,000 took 3.0 s with the 64 MiB budget's 450,000 held and 1.6 s with 131,072. Held
// pairs share keys ever more, so every piece checks ever more of them; a streamed pair that
// no piece can hold costs a lookup per batch.
inline constexpr std::size_t kMostHeldPairs = std::size_t{1} << 17;

// Pairs that can occur in the text, as a share of those held, from which pairs past
// kMostHeldPairs are held all the same: a streamed pair that occurs rewrites its pieces one
// by one and files their changes again. 200,032 one-byte rotations, every one occurring,
// took 0.63 s on 64 KiB all held and 2.13 s with 131,072 held; a dictionary whose pairs
// occur 3 % of the time goes twice as fast with them streamed.
inline constexpr std::size_t kDenseShareOfPairs = 4;  // a quarter

// The pairs of a reference file that fit a budget, and where the others begin.
struct HeldPairs {
  PairList pairs;                          // in file order
  std::optional<std::uint64_t> rest_from;  // where the first pair not held begins
};

// Whether at least one in kDenseShareOfPairs of `pairs` may occur in `sample`.
bool many_may_occur(const PairList& pairs, std::string_view sample);

// Reads the pairs of `reference` from where it stands as long as holding them takes at most
// `budget` (HeldCost), and no more than `most_pairs` of them unless `reference` cannot be
// read again, so that the rest could not be streamed, or many of them may occur in `sample`,
// the text to come. A failed read shows in `reference.failed()`.
HeldPairs read_held_pairs(TextReader& reference, std::size_t budget,
                          std::size_t most_pairs = kMostHeldPairs, std::string_view sample = {});

}  // namespace okikae
