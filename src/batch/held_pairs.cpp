#include "batch/held_pairs.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "common/limits.hpp"
#include "reference/read_pair.hpp"
#include "substitute/engine_costs.hpp"
#include "substitute/mark_set.hpp"
#include "substitute/pair_queue.hpp"
#include "substitute/text_index.hpp"
#include "substitute/unit_replacer.hpp"
#include "substitute/units.hpp"

namespace okikae {
namespace {

// What holding pairs takes, counted high; a heap block is counted with 16 bytes of the allocator's.
// Per pair: its texts, and one byte for the end of a text block it cannot fill (under 510 bytes a
// MiB); its list entry, which holds the plan's number for its search text, the list growing by an
// eighth (14 bytes); the plan's bits for a search text other pairs share and for one looked for by
// lanes, and its share of the table of units by block of 64 pairs (1). Per unit, at most one per
// pair: its bounds, in a list that grows by doubling, its replacer's number and its cost from it on
// (28). A unit's one pass, for units of eight pairs and more, so shared by eight at the most: the
// replacer and its four heap blocks, the smallest slot table among them (176 + 64 + 32); per member
// of 2 bytes and more its place, its share of a prefix run and of the slot table kept at most a
// quarter full, and of the table by first two bytes when the unit has one, in a heap block of its
// own (2 + 6 + 16 + 16), or with 1-byte members a 512-byte byte map and the 2 KiB table of what
// each byte becomes; per member where its texts are, in another block (16). The key index, at its
// largest while built: per pair its filed key (12), postings entry (12), number in its postings
// (4), where its key stands in its text (1), and its share of the 4-byte key table sized to 8 to 16
// filter bits per pair (under 2 bytes of filter, 8 of slot offsets). Per rewriting thread and the
// reading thread's own: the queue of pairs and the marks of search texts not found (PairQueue,
// MarkSet). Once: the sample's key counts (512 KiB while the index is built) and the list's (at
// most 1 MiB and 64 KiB, a byte a window), the key prefilter's keys while built (under 64 KiB), the
// 2-byte lookup table (256 KiB), the smallest 4-byte key table (40 KiB), the other filters, the
// list of changes, the rewriting threads' batches and the last block of texts (1 MiB): 4 MiB.
constexpr std::size_t kBlockHeader = 16;
constexpr std::size_t kPerPair =
    1 + (PairList::kEntryBytes * 9 + 7) / 8 + 1 + 12 + 12 + 4 + 1 + 2 + 8;
constexpr std::size_t kPerUnit = 2 * sizeof(Unit) + 4 + sizeof(std::uint64_t);
constexpr std::size_t kUnitPassFrom = engine_costs::kUnitPassFrom;
constexpr std::size_t kPerReplacer = sizeof(UnitReplacer) + 6 * kBlockHeader + 32;
constexpr std::size_t kPerLongMember =
    2 + 6 + 16 + UnitReplacer::kPairTableBytesPerMember + UnitReplacer::kTextsBytesPerMember;
constexpr std::size_t kPerByteMap = 512 + UnitReplacer::kByteOutputBytes + kBlockHeader;
constexpr std::size_t kRewriters = kMostThreads + 1;
constexpr std::size_t kFixed = std::size_t{4} << 20;

// The unit and unit-pass bytes of a pair, at most: in a unit of its own, or one of eight
// sharing a pass.
constexpr std::size_t kPerLongSearch =
    std::max(kPerUnit, (kPerUnit + kPerReplacer) / kUnitPassFrom + 1 + kPerLongMember);
constexpr std::size_t kPerByteSearch =
    std::max(kPerUnit, (kPerUnit + kPerReplacer + kPerByteMap) / kUnitPassFrom + 1 +
                           UnitReplacer::kTextsBytesPerMember);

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
}

std::size_t HeldCost::bytes() const {
  if (pairs_ == 0) return 0;
  const std::size_t marks =
      PairQueue::bytes_for(pairs_) + MarkSet::bytes_for(pairs_) + 2 * (2 * kBlockHeader);
  return kFixed + text_bytes_ + pairs_ * kPerPair + one_byte_searches_ * kPerByteSearch +
         (pairs_ - one_byte_searches_) * kPerLongSearch + kRewriters * marks;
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
