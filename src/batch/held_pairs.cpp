#include "batch/held_pairs.hpp"

#include "reference/read_pair.hpp"
#include "substitute/piece_rewriter.hpp"

namespace okikae {

HeldPairs read_held_pairs(TextReader& reference, std::size_t budget) {
  HeldPairs held;
  std::size_t spent = 0;
  Pair pair;
  for (;;) {
    const std::uint64_t begins = reference.position();
    if (!read_pair(reference, pair.search, pair.replacement)) break;
    const std::size_t cost = PieceRewriter::held_bytes(pair, held.pairs.size());
    if (cost > budget - spent) {
      held.rest_from = begins;
      break;
    }
    spent += cost;
    held.pairs.push_back(pair);
  }
  return held;
}

}  // namespace okikae
