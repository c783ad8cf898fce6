#include "substitute/piece_rewriter.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <functional>
#include <span>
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

void add_one(test_only::EngineCounts* counts,
             std::atomic<std::uint64_t> test_only::EngineCounts::*which) {
  if (counts != nullptr) (counts->*which).fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

RewritePlan::RewritePlan(PairList pairs, std::string_view sample, EngineChoices choices)
    : pairs_(std::move(pairs)),
      pass_from_(pass_from(choices.pass)),
      counts_(choices.counts),
      surveys_(choices.sweep == KeySweep::kWholeBatch) {
  pairs_.keep_if([](PairView pair) { return can_change(pair.search, pair.replacement); });
  units_ = cut_units(pairs_);
  block_unit_.resize((pairs_.size() + kUnitBlock - 1) / kUnitBlock);
  steps_from_.assign(units_.size() + 1, 0);
  replacer_of_.reserve(units_.size());
  replacers_.reserve(static_cast<std::size_t>(
      std::count_if(units_.begin(), units_.end(),
                    [this](const Unit& unit) { return unit.count >= pass_from_; })));
  for (std::uint32_t u = 0; u < units_.size(); ++u) {
    const Unit& unit = units_[u];
    for (std::uint32_t block = (unit.first + kUnitBlock - 1) / kUnitBlock;
         block * kUnitBlock < unit.first + unit.count; ++block)
      block_unit_[block] = u;
    const bool one_pass = unit.count >= pass_from_;
    steps_from_[u] = engine_costs::unit_steps(unit.count, one_pass);
    if (one_pass) {
      replacer_of_.push_back(static_cast<std::uint32_t>(replacers_.size()));
      replacers_.emplace_back(PairSpan(pairs_, unit.first, unit.count));
    } else {
      replacer_of_.push_back(kNoReplacer);
    }
  }
  number_searches();
  choose_find_by(sample, choices.lead);
  for (std::size_t u = units_.size(); u-- > 0;) steps_from_[u] += steps_from_[u + 1];
  if (choices.way == Strategy::kDirect || units_.empty()) return;
  index_.emplace(pairs_, sample, choices.prefilter, choices.filters);
  adapts_ = choices.way == Strategy::kChoose;
  starts_indexed_ = !adapts_ || index_pays_on(sample);
}

void RewritePlan::number_searches() {
  // An open table of pair numbers, at most half full, holds the first pair of each search
  // text; a later pair with the same text takes that pair's number.
  const std::size_t slots = std::bit_ceil(std::max<std::size_t>(2 * pairs_.size(), 16));
  std::vector<std::uint32_t> first_with(slots, UINT32_MAX);
  shared_.assign((pairs_.size() + 63) / 64, 0);
  for (std::uint32_t pair = 0; pair < pairs_.size(); ++pair) {
    const std::string_view search = pairs_[pair].search;
    std::size_t slot = std::hash<std::string_view>()(search) & (slots - 1);
    while (first_with[slot] != UINT32_MAX && pairs_[first_with[slot]].search != search)
      slot = (slot + 1) & (slots - 1);
    if (first_with[slot] == UINT32_MAX) {
      first_with[slot] = pair;
      pairs_.set_tag(pair, static_cast<std::uint32_t>(search_ids_++));
    } else {
      pairs_.set_tag(pair, pairs_.tag(first_with[slot]));
      for (const std::uint32_t both : {first_with[slot], pair}) set_bit(shared_, both);
    }
  }
}

void RewritePlan::choose_find_by(std::string_view sample, SearchLead lead) {
  by_lanes_.assign((pairs_.size() + 63) / 64, 0);
  if (pairs_.empty() || lead == SearchLead::kLastByte ||
      (lead == SearchLead::kChoose && sample.empty()))
    return;
  // How common a byte is shows in far less text than the whole sample.
  sample = sample.substr(0, kByteCountSample);
  std::array<std::size_t, 256> seen{};
  for (const char byte : sample) ++seen[static_cast<unsigned char>(byte)];
  for (std::uint32_t pair = 0; pair < pairs_.size(); ++pair) {
    const auto last = static_cast<unsigned char>(pairs_[pair].search.back());
    if (lead == SearchLead::kLanes || engine_costs::byte_too_common(seen[last], sample.size()))
      set_bit(by_lanes_, pair);
  }
}

std::uint32_t RewritePlan::unit_holding(std::uint32_t pair, std::uint32_t from) const {
  // Pairs leave the queue in ascending order (pair_queue.hpp): none lies before unit `from`.
  assert(from < units_.size() && units_[from].first <= pair);
  const auto holds = [&](std::uint32_t unit) {
    return pair - units_[unit].first < units_[unit].count;
  };
  if (holds(from)) return from;
  std::uint32_t unit = std::max(from, block_unit_[pair / kUnitBlock]);
  while (!holds(unit)) ++unit;  // at most kUnitBlock units: each holds a pair of the block
  return unit;
}

engine_costs::Steps RewritePlan::queued_steps(PairIndex::Scan& scan, std::string_view text) const {
  scan.begin_piece();
  scan.scan(text, 0);
  engine_costs::Steps steps = 0;
  std::uint32_t last = UINT32_MAX;  // units leave the queue in order (pair_queue.hpp)
  while (const auto pair = scan.next()) {
    const std::uint32_t unit = unit_holding(*pair, last == UINT32_MAX ? 0 : last);
    if (unit != last) steps += own_steps(unit);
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
  return engine_costs::index_pays(spared, index_->full_scan_steps(), judged.bytes, judged.pieces);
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

void PieceRewriter::Occurrences::replaced_at(std::size_t position, std::size_t length) {
  at.push_back(place_before(position, at.size(), search_size, length));
  if (next != nullptr) next->replaced_at(position, length);
}

PieceRewriter::PieceRewriter(std::shared_ptr<const RewritePlan> plan)
    : plan_(std::move(plan)), absent_(plan_->search_ids_) {
  if (plan_->index_) scan_.emplace(*plan_->index_, plan_->pairs_.size());
  indexed_ = plan_->starts_indexed_;
  changes_.list.reserve(Changes::kMaxTracked);
}

PieceRewriter::PieceRewriter(PairList pairs, std::string_view sample, EngineChoices choices)
    : PieceRewriter(std::make_shared<const RewritePlan>(std::move(pairs), sample, choices)) {}

PieceRewriter::Survey::Survey(PieceRewriter& rewriter, std::string_view bytes)
    : rewriter_(rewriter) {
  rewriter.surveyed_ = {};
  rewriter.next_place_ = 0;
  // Only the indexed way looks for keys; a rewriter that turns to it later scans its pieces
  // one by one.
  if (!rewriter.indexed_ || !rewriter.plan_->surveys_ || rewriter.plan_->changes_nothing() ||
      bytes.size() > kMostPlacedBytes)
    return;
  rewriter.places_.reserve(kMostSurveyPlaces);
  const std::size_t covered =
      rewriter.plan_->index_->survey(bytes, rewriter.places_, kMostSurveyPlaces);
  rewriter.surveyed_ = bytes.substr(0, covered);
}

std::optional<std::span<const std::uint32_t>> PieceRewriter::surveyed_places(
    std::string_view piece) {
  // Compared as addresses: a piece lies in the surveyed bytes or wholly elsewhere.
  const auto begin = reinterpret_cast<std::uintptr_t>(surveyed_.data());
  const auto at = reinterpret_cast<std::uintptr_t>(piece.data());
  if (surveyed_.empty() || at < begin || at - begin > surveyed_.size() ||
      piece.size() > surveyed_.size() - (at - begin))
    return std::nullopt;
  const std::size_t offset = at - begin;
  const auto offset_of = [](std::uint32_t place) { return place >> kPlaceWidthBits; };
  // Pieces come in order: the places of this one start at or after those of the last.
  if (next_place_ > 0 && offset_of(places_[next_place_ - 1]) >= offset) next_place_ = 0;
  while (next_place_ < places_.size() && offset_of(places_[next_place_]) < offset) ++next_place_;
  std::size_t end = next_place_;
  while (end < places_.size() && offset_of(places_[end]) < offset + piece.size()) ++end;
  const std::span<const std::uint32_t> places(places_.data() + next_place_, end - next_place_);
  next_place_ = end;
  return places;
}

std::optional<std::string_view> PieceRewriter::rewrite(std::string_view piece, std::size_t limit) {
  if (plan_->changes_nothing()) return piece;
  bool fits;
  if (indexed_) {
    const auto places = surveyed_places(piece);
    if (places && places->empty()) {
      // No key starts in it: no pair can be queued, so nothing changes it.
      add_one(plan_->counts_, &test_only::EngineCounts::surveyed_untouched);
      tally_.add(0, piece.size());
      judge_way();
      return piece;
    }
    give_back_if_large(front_);
    give_back_if_large(back_);
    next_version();  // a new text: nothing is known absent from it yet
    fits = apply_indexed(piece, limit, places);
  } else {
    give_back_if_large(front_);
    give_back_if_large(back_);
    next_version();
    // Now and then a piece going direct is scanned for keys too, so that text on which the
    // index pays after all is noticed.
    if (plan_->adapts_ && ++unprobed_ >= engine_costs::kProbeOneIn) {
      unprobed_ = 0;
      tally_.add(plan_->queued_steps(*scan_, piece), piece.size());
    }
    fits = apply_directly(0, piece, limit);
  }
  judge_way();
  if (!fits) return std::nullopt;
  return piece;
}

void PieceRewriter::judge_way() {
  if (plan_->adapts_ && tally_.pieces >= engine_costs::kJudgedPieces) {
    // The way is judged again on the text seen since it was last judged.
    indexed_ = plan_->index_pays(tally_);
    tally_ = {};
  }
}

ReplaceResult PieceRewriter::apply(std::uint32_t unit, std::string_view& piece, std::size_t limit,
                                   ReplacementObserver* observer) {
  const RewritePlan& plan = *plan_;
  const std::uint32_t replacer = plan.replacer_of_[unit];
  if (replacer == kNoReplacer || observer_ != nullptr) {
    // Pair by pair; only a unit of one pair can tell an observer where its changes are.
    const Unit& pairs = plan.units_[unit];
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
  add_one(plan.counts_, &test_only::EngineCounts::unit_passes);
  const ReplaceResult result = plan.replacers_[replacer].replace(piece, back_, limit, observer);
  if (result == ReplaceResult::kReplaced) changed_to(piece);
  return result;
}

ReplaceResult PieceRewriter::apply_pair(std::uint32_t number, std::string_view& piece,
                                        std::size_t limit, ReplacementObserver* observer) {
  // A search text already looked for in this very text is not looked for again. A pair is
  // applied at most once to one text, so only a search text other pairs share is marked.
  const bool shared = plan_->search_shared(number);
  const std::uint32_t search_id = shared ? plan_->pairs_.tag(number) : 0;
  if (shared && absent_.has(search_id)) return ReplaceResult::kUnchanged;
  const PairView pair = plan_->pairs_[number];
  // A text the rewriter holds takes a pair of equal lengths in place, with no copy; not while
  // observed, as the observer is shown the text before the pair.
  const bool in_place = pair.search.size() == pair.replacement.size() && !piece.empty() &&
                        piece.data() == front_.data() && piece.size() == front_.size() &&
                        observer_ == nullptr;
  if (observer_ != nullptr) {
    occurrences_.next = observer;
    occurrences_.search_size = pair.search.size();
    occurrences_.at.clear();
    observer = &occurrences_;
  }
  const FindBy by = plan_->find_by(number);
  const ReplaceResult result =
      in_place ? replace_in_place(front_, pair.search, pair.replacement, observer, by)
               : replace_all(piece, pair.search, pair.replacement, back_, limit, observer, by);
  if (shared && result == ReplaceResult::kUnchanged) absent_.mark(search_id);
  if (result == ReplaceResult::kReplaced) {
    // Told before the swap: both texts are still where they were written, never in place
    // while observed.
    if (observer_ != nullptr) observer_->pair_applied(number, piece, back_, occurrences_.at);
    changed_to(piece, in_place);
  }
  return result;
}

void PieceRewriter::changed_to(std::string_view& piece, bool in_place) {
  if (!in_place) std::swap(front_, back_);
  piece = front_;
  next_version();
}

void PieceRewriter::next_version() { absent_.clear(); }

bool PieceRewriter::apply_directly(std::uint32_t from, std::string_view& piece, std::size_t limit) {
  for (std::uint32_t unit = from; unit < plan_->units_.size(); ++unit)
    if (apply(unit, piece, limit, nullptr) == ReplaceResult::kTooLong) return false;
  return true;
}

bool PieceRewriter::apply_indexed(std::string_view& piece, std::size_t limit,
                                  std::optional<std::span<const std::uint32_t>> places) {
  const RewritePlan& plan = *plan_;
  const std::size_t widths = plan.index_->widths_in_use();
  // Only pairs filed under a key the piece holds can match. A change can bring in keys for
  // later pairs only where it put its text, so only there is the piece scanned again.
  add_one(plan.counts_, &test_only::EngineCounts::indexed_pieces);
  scan_->begin_piece();
  if (places)
    scan_->scan_places(piece, *places, static_cast<std::size_t>(piece.data() - surveyed_.data()),
                       0);
  else
    scan_->scan(piece, 0);
  tally_.add(0, piece.size());
  std::uint32_t unit = 0;  // units leave the queue in list order (pair_queue.hpp)
  while (const auto pair = scan_->next()) {
    unit = plan.unit_holding(*pair, unit);
    tally_.queued_steps += plan.own_steps(unit);
    if (engine_costs::index_over_budget(scan_->work(), widths, plan.steps_from_[0], piece.size())) {
      add_one(plan.counts_, &test_only::EngineCounts::over_budget);
      return apply_directly(unit, piece, limit);
    }
    // The other queued pairs of the same unit come next in the queue. Its pairs cannot
    // see each other's work, so the text is scanned again only for the units after it.
    queued_.assign(1, *pair);
    const std::uint32_t unit_end = plan.units_[unit].first + plan.units_[unit].count;
    for (auto other = scan_->peek(); other && *other < unit_end; other = scan_->peek())
      queued_.push_back(*scan_->next());
    const Indexed next = queued_.size() >= plan.pass_from_ && observer_ == nullptr
                             ? apply_queued_unit(unit, piece, limit)
                             : apply_queued_pairs(unit, piece, limit);
    if (next == Indexed::kTooLong) return false;
    if (next == Indexed::kDirectAfter) {
      add_one(plan.counts_, &test_only::EngineCounts::direct_after_change);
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
    for (const auto& change : changes_.list) changed += change.length + plan.index_->reach();
  }
  if (!engine_costs::rescan_pays(changed, plan.index_->widths_in_use(), units_left, piece.size()))
    return Indexed::kDirectAfter;
  const std::uint32_t rescan_from = plan.units_[unit].first + plan.units_[unit].count;
  // The unit's queued pairs were all taken before it was applied: the rescan starts past them.
  assert(rescan_from >= scan_->floor());
  if (changes_.overflowed) {
    scan_->scan(piece, rescan_from);
  } else {
    for (const auto& change : changes_.list)
      scan_->scan_around(piece, change.at, change.length, rescan_from);
  }
  return Indexed::kGoOn;
}

}  // namespace okikae
