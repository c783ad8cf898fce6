#include "batch/held_pairs.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "common/limits.hpp"
#include "reference/read_pair.hpp"
#include "substitute/engine_costs.hpp"
#include "substitute/mark_set.hpp"
#include "substitute/pair_index.hpp"
#include "substitute/pair_queue.hpp"
#include "substitute/piece_rewriter.hpp"
#include "substitute/text_index.hpp"
#include "substitute/unit_replacer.hpp"

namespace okikae {
namespace {

// What holding pairs takes, counted high, from what each part of the engine says it takes
// (its `bytes_for`): the list; the plan's own tables; for each pair its share of a unit and
// of a unit's pass at the most, in a unit of its own or as one of the smallest units with a
// pass (kUnitPassFrom pairs), whose replacer its eight members share; the key index at its
// largest while built; the queue, the marks and the survey's places of kMostThreads rewriting
// threads and of the reading thread's own rewriter. Once besides: the rewriters' lists of changes,
// their buffers and the threads' batches of pieces (kOnce).
constexpr std::size_t kRewriters = kMostThreads + 1;
constexpr std::size_t kOnce = std::size_t{1} << 20;

// A unit's own bytes in the plan: the plan's tables for one more unit.
constexpr std::size_t kPerUnit = RewritePlan::bytes_for(0, 1) - RewritePlan::bytes_for(0, 0);

// The unit and unit-pass bytes of a pair whose search text has one byte, or more, at most.
constexpr std::size_t unit_share(bool one_byte) {
  constexpr std::size_t kPassFrom = engine_costs::kUnitPassFrom;
  return std::max(
      kPerUnit,
      (kPerUnit + UnitReplacer::bytes_for(kPassFrom, one_byte) + kPassFrom - 1) / kPassFrom);
}

}  // namespace

std::size_t HeldCost::bytes_with(std::size_t search_size, std::size_t replacement_size) const {
  HeldCost more = *this;
  more.add(search_size, replacement_size);
  return more.bytes();
}

void HeldCost::add(std::size_t search_size, std::size_t replacement_size) {
  ++pairs_;
  text_bytes_ += search_size + replacement_size;
  one_byte_searches_ += search_size == 1;
  wide_searches_ += search_size >= 4;
}

std::size_t HeldCost::bytes() const {
  if (pairs_ == 0) return 0;
  return kOnce + PairList::bytes_for(pairs_, text_bytes_) + RewritePlan::bytes_for(pairs_, 0) +
         one_byte_searches_ * unit_share(true) + (pairs_ - one_byte_searches_) * unit_share(false) +
         PairIndex::bytes_for(pairs_, wide_searches_) +
         kRewriters * (PairQueue::bytes_for(pairs_) + MarkSet::bytes_for(pairs_) +
                       PieceRewriter::kSurveyBytes);
}

std::size_t test_only::held_bytes(std::span<const Pair> pairs) {
  HeldCost cost;
  for (const Pair& pair : pairs) cost.add(pair.search.size(), pair.replacement.size());
  return cost.bytes();
}

bool many_may_occur(const PairList& pairs, std::string_view sample) {
  // The sample cut into texts the index files; a search text across a cut is missed, which
  // a share does not feel.
  constexpr std::size_t kCut = 4096;
  std::vector<std::string_view> texts;
  for (std::size_t at = 0; at < sample.size(); at += kCut) texts.push_back(sample.substr(at, kCut));
  if (texts.empty()) return false;
  TextIndex index;
  index.build(texts);
  std::size_t may_occur = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    bool named = false;
    index.for_candidates(pairs[i].search, [&](std::uint32_t) { named = true; });
    may_occur += named;
  }
  return may_occur * kDenseShareOfPairs >= pairs.size();
}

HeldPairs read_held_pairs(TextReader& reference, std::size_t budget, std::size_t most_pairs,
                          std::string_view sample) {
  bool past_most = false;  // pairs past `most_pairs` are held
  HeldPairs held;
  HeldCost cost;
  std::string search, replacement;
  for (;;) {
    const std::uint64_t begins = reference.position();
    if (!read_pair(reference, search, replacement)) break;
    if (cost.bytes_with(search.size(), replacement.size()) > budget) {
      held.rest_from = begins;
      break;
    }
    if (held.pairs.size() == most_pairs && !past_most) {
      past_most = !reference.can_seek() || many_may_occur(held.pairs, sample);
      if (!past_most) {
        held.rest_from = begins;
        break;
      }
    }
    cost.add(search.size(), replacement.size());
    held.pairs.add(search, replacement);
  }
  return held;
}

}  // namespace okikae
