#include "substitute/piece_rewriter.hpp"

#include <algorithm>
#include <cassert>
#include <span>
#include <unordered_map>
#include <utility>

#include "substitute/engine_costs.hpp"

namespace okikae {
namespace {

constexpr std::uint32_t kNoReplacer = UINT32_MAX;

// The number of pairs from which a unit runs its pass, as `pass` asks.
std::size_t pass_from(UnitPass pass) {
  switch (pass) {
    case UnitPass::kAlways:
      return 1;
    case UnitPass::kNever:
      return SIZE_MAX;
    case UnitPass::kFromEight:
      break;
  }
  return engine_costs::kUnitPassFrom;
}

void add_one(EngineCounts* counts, std::atomic<std::uint64_t> EngineCounts::*which) {
  if (counts != nullptr) (counts->*which).fetch_add(1, std::memory_order_relaxed);
}

// The heap block of a string: none while its text fits in the object itself, else the
// text, its zero byte and the allocator's header, rounded up to the allocator's step.
std::size_t heap_block(const std::string& text) {
  if (text.size() <= std::string().capacity()) return 0;
  constexpr std::size_t kHeader = 16, kStep = 16;
  return (text.size() + 1 + kHeader + kStep - 1) / kStep * kStep;
}

}  // namespace

RewritePlan::RewritePlan(std::vector<Pair> pairs, std::string_view sample, EngineChoices choices)
    : pass_from_(pass_from(choices.pass)), counts_(choices.counts) {
  pairs_.reserve(pairs.size());
  for (Pair& pair : pairs)
    if (!pair.search.empty() && pair.search != pair.replacement) pairs_.push_back(std::move(pair));
  units_ = group_pairs(pairs_);
  unit_of_.resize(pairs_.size());
  steps_from_.assign(units_.size() + 1, 0);
  for (std::uint32_t u = 0; u < units_.size(); ++u) {
    const PairGroup& unit = units_[u];
    std::fill_n(unit_of_.begin() + unit.first, unit.count, u);
    const bool one_pass = unit.count >= pass_from_;
    steps_from_[u] = engine_costs::unit_steps(unit.count, one_pass);
    if (one_pass) {
      replacer_of_.push_back(static_cast<std::uint32_t>(replacers_.size()));
      replacers_.emplace_back(std::span<const Pair>(pairs_).subspan(unit.first, unit.count));
    } else {
      replacer_of_.push_back(kNoReplacer);
    }
  }
  std::unordered_map<std::string_view, std::uint32_t> search_numbers;
  for (const Pair& pair : pairs_) {
    const auto next = static_cast<std::uint32_t>(search_numbers.size());
    search_id_.push_back(search_numbers.try_emplace(pair.search, next).first->second);
  }
  search_ids_ = search_numbers.size();
  for (std::size_t u = units_.size(); u-- > 0;) steps_from_[u] += steps_from_[u + 1];
  if (choices.way == Strategy::kDirect || units_.empty()) return;
  index_.emplace(pairs_, sample);
  adapts_ = choices.way == Strategy::kChoose;
  starts_indexed_ = !adapts_ || index_pays_on(sample);
}

engine_costs::Steps RewritePlan::queued_steps(PairIndex::Scan& scan, std::string_view text) const {
  scan.begin_piece();
  scan.scan(text, 0);
  engine_costs::Steps steps = 0;
  std::uint32_t last = kNoReplacer;  // pairs leave the queue in order, so units do too
  while (const auto pair = scan.next()) {
    const std::uint32_t unit = unit_of_[*pair];
    if (unit != last) steps += steps_from_[unit] - steps_from_[unit + 1];
    last = unit;
  }
  return steps;
}

bool RewritePlan::index_pays(const Tally& tally) const {
  Tally judged = tally;
  if (judged.pieces == 0) {
    // Nothing seen: every unit taken as missed, on full pieces, where the key scan weighs most.
    judged = {.queued_steps = 0, .bytes = kPieceCapacity, .pieces = 1};
  }
  // The scans the index spares: every unit's, less those of the units it queues.
  const double spared =
      static_cast<double>(steps_from_[0]) -
      static_cast<double>(judged.queued_steps) / static_cast<double>(judged.pieces);
  return engine_costs::index_pays(spared, index_->widths_in_use(), judged.bytes, judged.pieces);
}

bool RewritePlan::index_pays_on(std::string_view sample) const {
  PairIndex::Scan scan(*index_, pairs_.size());
  Tally tally;
  while (!sample.empty() && tally.pieces < engine_costs::kJudgedPieces) {
    const std::size_t end = std::min(sample.find('\n'), sample.size());
    tally.add(queued_steps(scan, sample.substr(0, end)), end);
    sample.remove_prefix(std::min(end + 1, sample.size()));
  }
  return index_pays(tally);
}

void PieceRewriter::Changes::replaced_at(std::size_t position, std::size_t length) {
  // Changes arrive in increasing order and never overlap: the rescan relies on it.
  assert(list.empty() || position >= list.back().at + list.back().length);
  if (list.size() < kMaxTracked)
    list.push_back({position, length});
  else
    overflowed = true;
}

PieceRewriter::PieceRewriter(std::shared_ptr<const RewritePlan> plan) : plan_(std::move(plan)) {
  if (plan_->index_) scan_.emplace(*plan_->index_, plan_->pairs_.size());
  indexed_ = plan_->starts_indexed_;
  absent_since_.assign(plan_->search_ids_, 0);
  changes_.list.reserve(Changes::kMaxTracked);
}

PieceRewriter::PieceRewriter(std::vector<Pair> pairs, std::string_view sample,
                             EngineChoices choices)
    : PieceRewriter(std::make_shared<const RewritePlan>(std::move(pairs), sample, choices)) {}

std::size_t PieceRewriter::held_bytes(const Pair& pair, std::size_t held_before) {
  // The list of pairs grows by doubling: while it moves, its old block and one twice as
  // large are both held; the plan keeps a copy of it.
  constexpr std::size_t kListBytes = 4 * sizeof(Pair);
  // Per pair: its filed key and key group while they are sorted and grouped (28 bytes), its
  // number in its group and in its unit and its search number (12), the map that gives that
  // number (about 56), its place in a group's matcher (4), its share of the 4-byte key
  // table, which grows with the keys (under 2 filter bytes and 8 bytes of slot offsets), and
  // per rewriting thread, at most eight, its queue and absence marks (8 each): some 174
  // bytes, counted as 256.
  constexpr std::size_t kIndexBytes = 256;
  // The same whatever the pairs: the sample's key counts (512 KiB while the index is
  // built), the 2-byte lookup table (256 KiB), the smallest 4-byte key table (40 KiB), the
  // other filters, the list of changes and the batches of the rewriting threads.
  constexpr std::size_t kFixedBytes = std::size_t{2} << 20;
  return (held_before == 0 ? kFixedBytes : 0) + kListBytes + kIndexBytes + heap_block(pair.search) +
         heap_block(pair.replacement);
}

std::optional<std::string_view> PieceRewriter::rewrite(std::string_view piece, std::size_t limit) {
  if (plan_->changes_nothing()) return piece;
  give_back_if_large(front_);
  give_back_if_large(back_);
  next_version();  // a new text: nothing is known absent from it yet
  bool fits;
  if (indexed_) {
    fits = apply_indexed(piece, limit);
  } else {
    // Now and then a piece going direct is scanned for keys too, so that text on which the
    // index pays after all is noticed.
    if (plan_->adapts_ && ++unprobed_ >= engine_costs::kProbeOneIn) {
      unprobed_ = 0;
      tally_.add(plan_->queued_steps(*scan_, piece), piece.size());
    }
    fits = apply_directly(0, piece, limit);
  }
  if (plan_->adapts_ && tally_.pieces >= engine_costs::kJudgedPieces) {
    // The way is judged again on the text seen since it was last judged.
    indexed_ = plan_->index_pays(tally_);
    tally_ = {};
  }
  if (!fits) return std::nullopt;
  return piece;
}

ReplaceResult PieceRewriter::apply(std::uint32_t unit, std::string_view& piece, std::size_t limit,
                                   ReplacementObserver* observer) {
  const RewritePlan& plan = *plan_;
  const std::uint32_t replacer = plan.replacer_of_[unit];
  if (replacer == kNoReplacer) {
    // Pair by pair; only a unit of one pair can tell an observer where its changes are.
    const PairGroup& pairs = plan.units_[unit];
    if (pairs.count == 1) return apply_pair(pairs.first, piece, limit, observer);
    ReplaceResult result = ReplaceResult::kUnchanged;
    for (std::uint32_t pair = pairs.first; pair < pairs.first + pairs.count; ++pair) {
      switch (apply_pair(pair, piece, limit, nullptr)) {
        case ReplaceResult::kUnchanged:
          break;
        case ReplaceResult::kReplaced:
          result = ReplaceResult::kReplaced;
          break;
        case ReplaceResult::kTooLong:
          return ReplaceResult::kTooLong;
      }
    }
    return result;
  }
  add_one(plan.counts_, &EngineCounts::unit_passes);
  const ReplaceResult result = plan.replacers_[replacer].replace(piece, back_, limit, observer);
  if (result == ReplaceResult::kReplaced) changed_to(piece);
  return result;
}

ReplaceResult PieceRewriter::apply_pair(std::uint32_t number, std::string_view& piece,
                                        std::size_t limit, ReplacementObserver* observer) {
  // A search text already looked for in this very text is not looked for again.
  std::uint32_t& absent_since = absent_since_[plan_->search_id_[number]];
  if (absent_since == version_) return ReplaceResult::kUnchanged;
  const Pair& pair = plan_->pairs_[number];
  // A text the rewriter holds takes a pair of equal lengths in place, with no copy.
  const bool in_place = pair.search.size() == pair.replacement.size() && !piece.empty() &&
                        piece.data() == front_.data() && piece.size() == front_.size();
  const ReplaceResult result =
      in_place ? replace_in_place(front_, pair.search, pair.replacement, observer)
               : replace_all(piece, pair.search, pair.replacement, back_, limit, observer);
  if (result == ReplaceResult::kUnchanged) absent_since = version_;
  if (result == ReplaceResult::kReplaced) changed_to(piece, in_place);
  return result;
}

void PieceRewriter::changed_to(std::string_view& piece, bool in_place) {
  if (!in_place) std::swap(front_, back_);
  piece = front_;
  next_version();
}

void PieceRewriter::next_version() {
  if (++version_ == 0) {
    // After 2^32 texts the marks start over.
    std::fill(absent_since_.begin(), absent_since_.end(), 0);
    version_ = 1;
  }
}

bool PieceRewriter::apply_directly(std::uint32_t from, std::string_view& piece, std::size_t limit) {
  for (std::uint32_t unit = from; unit < plan_->units_.size(); ++unit)
    if (apply(unit, piece, limit, nullptr) == ReplaceResult::kTooLong) return false;
  return true;
}

bool PieceRewriter::apply_indexed(std::string_view& piece, std::size_t limit) {
  const RewritePlan& plan = *plan_;
  const std::size_t widths = plan.index_->widths_in_use();
  // Only pairs filed under a key the piece holds can match. A change can bring in keys for
  // later pairs only where it put its text, so only there is the piece scanned again.
  add_one(plan.counts_, &EngineCounts::indexed_pieces);
  scan_->begin_piece();
  scan_->scan(piece, 0);
  tally_.add(0, piece.size());
  while (const auto pair = scan_->next()) {
    const std::uint32_t unit = plan.unit_of_[*pair];
    tally_.queued_steps += plan.steps_from_[unit] - plan.steps_from_[unit + 1];
    if (engine_costs::index_over_budget(scan_->work(), widths, plan.steps_from_[0], piece.size())) {
      add_one(plan.counts_, &EngineCounts::over_budget);
      return apply_directly(unit, piece, limit);
    }
    // The other queued pairs of the same unit come next in the queue. Its pairs cannot
    // see each other's work, so the text is scanned again only for the units after it.
    queued_.assign(1, *pair);
    for (auto other = scan_->peek(); other && plan.unit_of_[*other] == unit; other = scan_->peek())
      queued_.push_back(*scan_->next());
    const Indexed next = queued_.size() >= plan.pass_from_ ? apply_queued_unit(unit, piece, limit)
                                                           : apply_queued_pairs(unit, piece, limit);
    if (next == Indexed::kTooLong) return false;
    if (next == Indexed::kDirectAfter) {
      add_one(plan.counts_, &EngineCounts::direct_after_change);
      return apply_directly(unit + 1, piece, limit);
    }
  }
  return true;
}

PieceRewriter::Indexed PieceRewriter::apply_queued_unit(std::uint32_t unit, std::string_view& piece,
                                                        std::size_t limit) {
  start_changes();
  const ReplaceResult result = apply(unit, piece, limit, &changes_);
  if (result == ReplaceResult::kTooLong) return Indexed::kTooLong;
  return result == ReplaceResult::kReplaced ? rescan_after(unit, piece) : Indexed::kGoOn;
}

PieceRewriter::Indexed PieceRewriter::apply_queued_pairs(std::uint32_t unit,
                                                         std::string_view& piece,
                                                         std::size_t limit) {
  for (std::size_t i = 0; i < queued_.size(); ++i) {
    start_changes();
    const ReplaceResult result = apply_pair(queued_[i], piece, limit, &changes_);
    if (result == ReplaceResult::kTooLong) return Indexed::kTooLong;
    if (result == ReplaceResult::kUnchanged || rescan_after(unit, piece) == Indexed::kGoOn)
      continue;
    // The units after this one go direct; the unit's own queued pairs are still applied,
    // each once: none of them can see another's work, so none is missed.
    for (++i; i < queued_.size(); ++i)
      if (apply_pair(queued_[i], piece, limit, nullptr) == ReplaceResult::kTooLong)
        return Indexed::kTooLong;
    return Indexed::kDirectAfter;
  }
  return Indexed::kGoOn;
}

void PieceRewriter::start_changes() {
  changes_.list.clear();
  changes_.overflowed = false;
}

PieceRewriter::Indexed PieceRewriter::rescan_after(std::uint32_t unit, std::string_view piece) {
  const RewritePlan& plan = *plan_;
  const engine_costs::Steps units_left = plan.steps_from_[unit + 1];
  if (units_left == 0) return Indexed::kGoOn;
  std::size_t changed = piece.size();
  if (!changes_.overflowed) {
    changed = 0;
    for (const auto& change : changes_.list) changed += change.length + engine_costs::kKeyReach;
  }
  if (!engine_costs::rescan_pays(changed, plan.index_->widths_in_use(), units_left, piece.size()))
    return Indexed::kDirectAfter;
  const std::uint32_t rescan_from = plan.units_[unit].first + plan.units_[unit].count;
  if (changes_.overflowed) {
    scan_->scan(piece, rescan_from);
  } else {
    for (const auto& change : changes_.list)
      scan_->scan_around(piece, change.at, change.length, rescan_from);
  }
  return Indexed::kGoOn;
}

}  // namespace okikae
