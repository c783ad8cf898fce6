#include "substitute/piece_rewriter.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <functional>
#include <span>
#include <utility>

namespace okikae {
namespace {

constexpr std::uint32_t kNoReplacer = UINT32_MAX;
constexpr std::uint32_t kNoUnit = UINT32_MAX;

// Cost of scanning one text byte for keys of one width, in steps of a direct scan.
constexpr std::size_t kKeyByteCost = 4;

// Rough cost per text byte, in the same unit, of a unit of one pair scanning a piece, of a
// group scanning it, and of one key width of the index's scan.
constexpr double kPairScanCost = 1;
constexpr double kGroupScanCost = 3;
constexpr double kKeyWidthCost = 3;

// Pairs of one unit, queued or in all, from which its one pass is cheaper than applying
// them one by one; smaller units are always applied pair by pair.
constexpr std::size_t kGroupPassFrom = 8;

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
  return kGroupPassFrom;
}

void add_one(EngineCounts* counts, std::atomic<std::uint64_t> EngineCounts::*which) {
  if (counts != nullptr) (counts->*which).fetch_add(1, std::memory_order_relaxed);
}

// Lines of the sample looked at to tell a dense list.
constexpr std::size_t kSampleLines = 256;

}  // namespace

RewritePlan::RewritePlan(PairList pairs, std::string_view sample, EngineChoices choices)
    : pairs_(std::move(pairs)), pass_from_(pass_from(choices.pass)), counts_(choices.counts) {
  pairs_.keep_if(
      [](PairView pair) { return !pair.search.empty() && pair.search != pair.replacement; });
  units_ = group_pairs(pairs_);
  unit_of_.resize(pairs_.size());
  replacer_of_.reserve(units_.size());
  replacers_.reserve(static_cast<std::size_t>(
      std::count_if(units_.begin(), units_.end(),
                    [this](const PairGroup& unit) { return unit.count >= pass_from_; })));
  for (std::uint32_t u = 0; u < units_.size(); ++u) {
    const PairGroup& unit = units_[u];
    std::fill_n(unit_of_.begin() + unit.first, unit.count, u);
    if (unit.count >= pass_from_) {
      replacer_of_.push_back(static_cast<std::uint32_t>(replacers_.size()));
      replacers_.emplace_back(PairSpan(pairs_, unit.first, unit.count));
    } else {
      replacer_of_.push_back(kNoReplacer);
    }
  }
  number_searches();
  if (choices.way == Strategy::kDirect || units_.empty()) return;
  index_.emplace(pairs_, sample);
  if (choices.way == Strategy::kChoose && dense_in(sample)) index_.reset();
}

void RewritePlan::number_searches() {
  // An open table of pair numbers, at most half full, holds the first pair of each search
  // text; a later pair with the same text takes that pair's number.
  const std::size_t slots = std::bit_ceil(std::max<std::size_t>(2 * pairs_.size(), 16));
  std::vector<std::uint32_t> first_with(slots, UINT32_MAX);
  search_id_.resize(pairs_.size());
  for (std::uint32_t pair = 0; pair < pairs_.size(); ++pair) {
    const std::string_view search = pairs_[pair].search;
    std::size_t slot = std::hash<std::string_view>()(search) & (slots - 1);
    while (first_with[slot] != UINT32_MAX && pairs_[first_with[slot]].search != search)
      slot = (slot + 1) & (slots - 1);
    if (first_with[slot] == UINT32_MAX) {
      first_with[slot] = pair;
      search_id_[pair] = static_cast<std::uint32_t>(search_ids_++);
    } else {
      search_id_[pair] = search_id_[first_with[slot]];
    }
  }
}

bool RewritePlan::dense_in(std::string_view sample) const {
  // Direct costs every unit's scan on every piece; indexed costs the key scan and the
  // scans of the units it queues. Measured by how often the sample's lines queue each unit.
  std::vector<std::size_t> hits(units_.size(), 0);
  std::vector<std::size_t> hit_in(units_.size(), SIZE_MAX);  // the line that last hit a unit
  PairIndex::Scan scan(*index_, pairs_.size());
  std::size_t lines = 0;
  while (!sample.empty() && lines < kSampleLines) {
    const std::size_t end = std::min(sample.find('\n'), sample.size());
    scan.begin_piece();
    scan.scan(sample.substr(0, end), 0);
    while (const auto pair = scan.next()) {
      const std::uint32_t unit = unit_of_[*pair];
      if (hit_in[unit] != lines) ++hits[unit];
      hit_in[unit] = lines;
    }
    sample.remove_prefix(std::min(end + 1, sample.size()));
    ++lines;
  }
  double saved = 0;  // what the index saves per byte: the scans of units that do not occur
  for (std::size_t u = 0; u < units_.size(); ++u) {
    const double cost =
        replacer_of_[u] != kNoReplacer ? kGroupScanCost : kPairScanCost * units_[u].count;
    const double missed = lines == 0 ? 1.0 : 1.0 - static_cast<double>(hits[u]) / lines;
    saved += cost * missed;
  }
  return saved <= kKeyWidthCost * static_cast<double>(index_->widths_in_use());
}

void PieceRewriter::Changes::replaced_at(std::size_t position, std::size_t length) {
  // Changes arrive in increasing order and never overlap: the rescan relies on it.
  assert(list.empty() || position >= list.back().at + list.back().length);
  if (list.size() < kMaxTracked)
    list.push_back({position, length});
  else
    overflowed = true;
}

PieceRewriter::PieceRewriter(std::shared_ptr<const RewritePlan> plan)
    : plan_(std::move(plan)), absent_(plan_->search_ids_) {
  if (plan_->index_) scan_.emplace(*plan_->index_, plan_->pairs_.size());
  changes_.list.reserve(Changes::kMaxTracked);
}

PieceRewriter::PieceRewriter(PairList pairs, std::string_view sample, EngineChoices choices)
    : PieceRewriter(std::make_shared<const RewritePlan>(std::move(pairs), sample, choices)) {}

std::optional<std::string_view> PieceRewriter::rewrite(std::string_view piece, std::size_t limit) {
  if (plan_->changes_nothing()) return piece;
  give_back_if_large(front_);
  give_back_if_large(back_);
  next_version();  // a new text: nothing is known absent from it yet
  const bool fits = scan_ ? apply_indexed(piece, limit) : apply_directly(0, piece, limit);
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
  const std::uint32_t search_id = plan_->search_id_[number];
  if (absent_.has(search_id)) return ReplaceResult::kUnchanged;
  const PairView pair = plan_->pairs_[number];
  const ReplaceResult result =
      replace_all(piece, pair.search, pair.replacement, back_, limit, observer);
  if (result == ReplaceResult::kUnchanged) absent_.mark(search_id);
  if (result == ReplaceResult::kReplaced) changed_to(piece);
  return result;
}

void PieceRewriter::changed_to(std::string_view& piece) {
  std::swap(front_, back_);
  piece = front_;
  next_version();
}

void PieceRewriter::next_version() { absent_.clear(); }

bool PieceRewriter::apply_directly(std::uint32_t from, std::string_view& piece, std::size_t limit) {
  for (std::uint32_t unit = from; unit < plan_->units_.size(); ++unit)
    if (apply(unit, piece, limit, nullptr) == ReplaceResult::kTooLong) return false;
  return true;
}

bool PieceRewriter::apply_indexed(std::string_view& piece, std::size_t limit) {
  const RewritePlan& plan = *plan_;
  const std::size_t units = plan.units_.size();
  // Only pairs filed under a key the piece holds can match. A change can bring in keys for
  // later pairs only where it put its text, so only there is the piece scanned again.
  add_one(plan.counts_, &EngineCounts::indexed_pieces);
  scan_->begin_piece();
  scan_->scan(piece, 0);
  direct_from_ = kNoUnit;
  while (const auto pair = scan_->next()) {
    const std::uint32_t unit = plan.unit_of_[*pair];
    // The index's own steps are kept within a fraction of what scanning every unit costs.
    if (scan_->work() > units * (piece.size() + 64) / 2) {
      add_one(plan.counts_, &EngineCounts::switches_to_direct);
      return apply_directly(unit, piece, limit);
    }
    // The other queued pairs of the same unit come next in the queue. Its pairs cannot
    // see each other's work, so the text is scanned again only for the units after it.
    members_.assign(1, *pair);
    for (auto other = scan_->peek(); other && plan.unit_of_[*other] == unit; other = scan_->peek())
      members_.push_back(*scan_->next());
    if (members_.size() >= plan.pass_from_) {
      if (!apply_and_rescan(unit, true, piece, limit)) return false;
    } else {
      for (const std::uint32_t member : members_)
        if (!apply_and_rescan(member, false, piece, limit)) return false;
    }
    if (direct_from_ != kNoUnit) {
      add_one(plan.counts_, &EngineCounts::switches_to_direct);
      return apply_directly(direct_from_, piece, limit);
    }
  }
  return true;
}

bool PieceRewriter::apply_and_rescan(std::uint32_t number, bool whole_unit, std::string_view& piece,
                                     std::size_t limit) {
  changes_.list.clear();
  changes_.overflowed = false;
  const RewritePlan& plan = *plan_;
  const std::uint32_t unit = whole_unit ? number : plan.unit_of_[number];
  const ReplaceResult result = whole_unit ? apply(number, piece, limit, &changes_)
                                          : apply_pair(number, piece, limit, &changes_);
  if (result != ReplaceResult::kReplaced || direct_from_ != kNoUnit)
    return result != ReplaceResult::kTooLong;
  const std::size_t units_left = plan.units_.size() - unit - 1;
  if (units_left == 0) return true;
  // Scanning the new text for keys pays only while it costs less than applying every unit
  // left directly; past that, the units left are applied directly.
  std::size_t rescan = piece.size();
  if (!changes_.overflowed) {
    rescan = 0;
    for (const auto& change : changes_.list) rescan += change.length + 3;
  }
  if (rescan * plan.index_->widths_in_use() * kKeyByteCost >= units_left * piece.size()) {
    direct_from_ = unit + 1;
    return true;
  }
  const std::uint32_t rescan_from = plan.units_[unit].first + plan.units_[unit].count;
  if (changes_.overflowed) {
    scan_->scan(piece, rescan_from);
  } else {
    for (const auto& change : changes_.list)
      scan_->scan_around(piece, change.at, change.length, rescan_from);
  }
  return true;
}

}  // namespace okikae
