// The pairs of a reference file that are held in memory: as many as fit a budget, read once.
// The rest are read from the file again for every batch of pieces (streamed_rewrite.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/pair.hpp"
#include "common/text_reader.hpp"

namespace okikae {

// The pairs of a reference file that fit a budget, and where the others begin.
struct HeldPairs {
  std::vector<Pair> pairs;                 // in file order
  std::optional<std::uint64_t> rest_from;  // where the first pair not held begins
};

// Reads the pairs of `reference` from where it stands as long as their
// PieceRewriter::held_bytes add up to at most `budget`. A failed read shows in
// `reference.failed()`.
HeldPairs read_held_pairs(TextReader& reference, std::size_t budget);

}  // namespace okikae
