// Applies a list of pairs to one piece after another.
//
// The list is prepared once (`RewritePlan`): pairs that cannot change a text are dropped,
// and the rest are cut into units, runs of consecutive pairs that cannot interact
// (units.hpp). Applying a unit's pairs one after another, or all at once in one pass
// over the text (unit_replacer.hpp), gives the same bytes; the one pass is used for units
// of eight pairs or more. A piece then meets the units in list order in one of two ways:
//   - direct: every unit scans the piece. Chosen when the pieces show that the units occur
//     in most of them anyway (dense lists such as character normalisations); judged first on
//     a sample of the input and again as the pieces go.
//   - indexed: a key scan of the piece (pair_index.hpp) queues only the pairs that occur,
//     and after a change only the bytes around the inserted text are scanned again.
//     A unit runs its one pass when eight or more of its pairs are queued; fewer are
//     applied one by one. A search text not found in a text is not looked for again in it.
//
// Which way a piece goes, and when it leaves the indexed way, is decided by the cost model
// (engine_costs.hpp). Bound: the straightforward way applies every pair to the whole piece,
// so a piece costs it at least one step per pair and per byte. The indexed way counts its
// own steps (bytes scanned, table entries probed, pairs checked) and leaves for the direct
// way once they pass its key scan and half of what the direct way costs the piece; it also
// goes direct when scanning a change's new text would cost more than applying every unit
// left. Direct application of a unit costs no more than the straightforward scan of the
// piece for each of its pairs: find_substring and a unit's pass compare at most a search
// text's length at a place, as that scan does, and a key lookup is a binary search. So a
// piece costs at most a small constant times what the straightforward way costs it, plus
// the bytes written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/limits.hpp"
#include "common/pair_list.hpp"
#include "substitute/bits.hpp"
#include "substitute/engine_costs.hpp"
#include "substitute/engine_counts.hpp"
#include "substitute/mark_set.hpp"
#include "substitute/pair_index.hpp"
#include "substitute/pair_observer.hpp"
#include "substitute/replace_all.hpp"
#include "substitute/unit_replacer.hpp"
#include "substitute/units.hpp"

namespace okikae {

// How a plan meets a piece: chosen from a sample, or always one way.
enum class Strategy { kChoose, kIndexed, kDirect };

// When a unit runs its one pass instead of applying its pairs one by one: from eight pairs
// (queued, on the indexed way), or for every unit, or never.
enum class UnitPass { kFromEight, kAlways, kNever };

// How a pair's search text is looked for in a piece: led by its last byte, or by lanes from
// the start where that byte is common in the sample (`FindBy`); or always one way.
enum class SearchLead { kChoose, kLastByte, kLanes };

// How the indexed way finds the keys of pieces handed to it together (PieceRewriter::Survey):
// in one sweep of them all, or a scan of each piece alone.
enum class KeySweep { kWholeBatch, kPerPiece };

// The choices the engine makes for speed, each of which tests and benchmarks can force.
// The bytes a rewriter gives never depend on them.
struct EngineChoices {
  Strategy way = Strategy::kChoose;
  UnitPass pass = UnitPass::kFromEight;
  test_only::EngineCounts* counts = nullptr;  // tests: what the rewriters do is added to it
  Prefilter prefilter = Prefilter::kChoose;   // whether, and in which form, key scans prefilter
  SearchLead lead = SearchLead::kChoose;      // how pairs applied one by one look for their text
  KeySweep sweep = KeySweep::kWholeBatch;     // whether a survey finds the keys of a batch
  FilterForm filters = FilterForm::kChoose;   // the form of the key filters' sweep
};

// What pieces seen since the way was last judged asked of the index.
struct Tally {
  std::uint64_t queued_steps = 0;  // Σ over the pieces of the unit_steps of the units queued
  std::uint64_t bytes = 0;
  std::uint64_t pieces = 0;
  void add(std::uint64_t steps, std::size_t piece_bytes) {
    queued_steps += steps;
    bytes += piece_bytes;
    ++pieces;
  }
};

// The pairs of a run, prepared for every piece. Never changes once built: threads share it.
class RewritePlan {
 public:
  // Pairs per entry of the table from which a pair's unit is found.
  static constexpr std::uint32_t kUnitBlock = 64;
  // Bytes of the sample counted to tell which are common.
  static constexpr std::size_t kByteCountSample = std::size_t{64} * 1024;

  // `sample` is text like the pieces to come; with `choices` it only steers speed.
  explicit RewritePlan(PairList pairs, std::string_view sample = {}, EngineChoices choices = {});
  // The units' passes view pairs_ where it is: a plan stays where it was built.
  RewritePlan(const RewritePlan&) = delete;
  RewritePlan& operator=(const RewritePlan&) = delete;

  // Bytes a plan's own tables take at most for `pairs` pairs in `units` units, in heap
  // blocks, the plan itself and its shared owner's count included; its list, its units'
  // passes and its index aside (PairList::bytes_for, UnitReplacer::bytes_for,
  // PairIndex::bytes_for): the units, grown by doubling while they are cut, and per unit its
  // replacer's number and its steps from it on; per pair a bit for a search text other
  // pairs share and one for a search by lanes, and the unit of each block of kUnitBlock
  // pairs. The table that numbers the search texts while the plan is built (up to 16 bytes
  // a pair) is given back before the index, which takes more, is built.
  static constexpr std::size_t bytes_for(std::size_t pairs, std::size_t units) {
    const std::size_t pair_bits = (pairs + 63) / 64 * sizeof(std::uint64_t);
    return sizeof(RewritePlan) + 2 * kHeapBlockOverhead + 2 * units * sizeof(Unit) +
           units * (sizeof(std::uint32_t) + sizeof(std::uint64_t)) + sizeof(std::uint64_t) +
           2 * pair_bits + (pairs + kUnitBlock - 1) / kUnitBlock * sizeof(std::uint32_t) +
           6 * kHeapBlockOverhead;
  }

  // True when no pair can change a text.
  bool changes_nothing() const { return units_.empty(); }
  // The pairs the plan applies (those that can change a text), which it numbers from 0.
  std::size_t pair_count() const { return pairs_.size(); }

 private:
  friend class PieceRewriter;

  // The unit_steps of the distinct units whose pairs a key scan of `text` queues.
  std::uint64_t queued_steps(PairIndex::Scan& scan, std::string_view text) const;
  // Whether, on pieces like the tallied ones, the scans of units the index spares outweigh
  // its key scan (engine_costs::index_pays).
  bool index_pays(const Tally& tally) const;
  // The same for the first lines of `sample`.
  bool index_pays_on(std::string_view sample) const;
  // Numbers the search texts of pairs_ in their tags, equal texts alike, and marks in
  // shared_ the pairs whose search text another pair has too.
  void number_searches();
  // Whether another pair has the search text of pair `pair`: only then can knowing that
  // text absent spare a search, so only then is its number looked up.
  bool search_shared(std::uint32_t pair) const { return has_bit(shared_, pair); }
  // Marks in by_lanes_ the pairs whose search text is looked for by lanes from the start, as
  // `lead` asks: where its last byte is too common in the sample
  // (engine_costs::byte_too_common) when the choice is the plan's.
  void choose_find_by(std::string_view sample, SearchLead lead);
  // How pair `pair`'s search text is looked for.
  FindBy find_by(std::uint32_t pair) const {
    return has_bit(by_lanes_, pair) ? FindBy::kLanes : FindBy::kLastByte;
  }
  // The unit_steps of unit `unit` alone, from its size: steps_from_ would be one more load.
  engine_costs::Steps own_steps(std::uint32_t unit) const {
    return engine_costs::unit_steps(units_[unit].count, units_[unit].count >= pass_from_);
  }
  // The unit that holds pair `pair`, which is in unit `from` or a later one: `from` itself,
  // or found from the unit of the first pair of its block of kUnitBlock pairs on. The table
  // by block is small enough to stay in the cache, where a table by pair would miss it.
  std::uint32_t unit_holding(std::uint32_t pair, std::uint32_t from) const;

  PairList pairs_;                          // those that can change a text, in list order;
                                            //   a pair's tag numbers its search text, one
                                            //   number per distinct text
  std::vector<Unit> units_;                 // runs of pairs_, in order
  std::size_t pass_from_;                   // queued pairs from which a unit runs its pass
  test_only::EngineCounts* counts_;         // where rewriters add what they did, if anywhere
  std::vector<UnitReplacer> replacers_;     // one per unit of at least pass_from_ pairs
  std::vector<std::uint32_t> replacer_of_;  // per unit: index into replacers_, or UINT32_MAX
  std::vector<std::uint64_t> steps_from_;   // per unit and one past: unit_steps of it and after
  std::vector<std::uint64_t> shared_;       // bit per pair: another pair has its search text
  std::vector<std::uint64_t> by_lanes_;     // bit per pair: its text is looked for by lanes
  std::vector<std::uint32_t> block_unit_;   // per kUnitBlock pairs: the unit of the first
  std::size_t search_ids_ = 0;              // distinct search texts numbered
  std::optional<PairIndex> index_;          // absent when every unit scans every piece
  bool starts_indexed_ = false;             // whether rewriters begin the indexed way
  bool adapts_ = false;                     // whether they judge the way again as they go
  bool surveys_ = true;                     // whether a survey sweeps the pieces handed together
};

// Rewrites pieces by a plan; one per thread.
class PieceRewriter {
 public:
  explicit PieceRewriter(std::shared_ptr<const RewritePlan> plan);
  // A rewriter with a plan of its own.
  explicit PieceRewriter(PairList pairs, std::string_view sample = {}, EngineChoices choices = {});

  // `piece` after every pair in list order, each acting on what the ones before it left;
  // nullopt when a pair's result would be longer than `limit`. The view is `piece` itself
  // when nothing matched, else valid until the next call.
  [[nodiscard]] std::optional<std::string_view> rewrite(std::string_view piece,
                                                        std::size_t limit = kMaxRewrittenPiece);

  // While it lives, the rewriter knows where keys can start in `bytes`, the pieces it is
  // about to rewrite one after another: one sweep finds them for all the pieces, and on the
  // indexed way a piece that lies in `bytes` and holds none is handed back as it is, without
  // entering the engine; one that holds some is probed only there. The bytes must not change
  // while it lives.
  class Survey {
   public:
    Survey(PieceRewriter& rewriter, std::string_view bytes);
    ~Survey() { rewriter_.surveyed_ = {}; }
    Survey(const Survey&) = delete;
    Survey& operator=(const Survey&) = delete;

   private:
    PieceRewriter& rewriter_;
  };
  // Places a survey lists at most: past them its pieces are scanned one by one. Stream
  // places where keys can start are few on text the indexed way suits (on the benchmark's
  // short lines of Japanese, about one in 40 bytes), so a batch of 64 KiB rarely has more.
  static constexpr std::size_t kMostSurveyPlaces = 8192;
  // Bytes a rewriter's survey takes at most, in one heap block.
  static constexpr std::size_t kSurveyBytes =
      kMostSurveyPlaces * sizeof(std::uint32_t) + kHeapBlockOverhead;

  // From now on `observer` (none: nullptr) hears of every pair that changes a piece. While
  // it listens, pairs are applied one by one, never in a unit's pass nor over the text they
  // read, so that each change is told with the text it was made in.
  void observe(PairObserver* observer) { observer_ = observer; }

 private:
  // Where a unit put its replacement texts, while there are few enough to list.
  struct Changes final : ReplacementObserver {
    static constexpr std::size_t kMaxTracked = 4096;
    struct Change {
      std::size_t at, length;
    };
    void replaced_at(std::size_t position, std::size_t length) override;
    std::vector<Change> list;  // at most kMaxTracked, ascending
    bool overflowed = false;   // more were made than listed
  };

  // Where one pair put its replacement texts, told on to `next` as well, while observed.
  struct Occurrences final : ReplacementObserver {
    void replaced_at(std::size_t position, std::size_t length) override;
    ReplacementObserver* next = nullptr;
    std::size_t search_size = 0;
    std::vector<std::size_t> at;  // in the text before the pair, ascending
  };

  // Applies unit `unit` to `piece` (moved to the rewriter's buffers when it changes).
  ReplaceResult apply(std::uint32_t unit, std::string_view& piece, std::size_t limit,
                      ReplacementObserver* observer);
  // Applies the single pair `pair` to `piece`, likewise.
  ReplaceResult apply_pair(std::uint32_t pair, std::string_view& piece, std::size_t limit,
                           ReplacementObserver* observer);
  // Takes the rewriter's new text as `piece`, after a change: back_, or front_ itself when
  // the change was made `in_place`.
  void changed_to(std::string_view& piece, bool in_place = false);
  // Judges the way again once enough pieces were tallied since it was last judged.
  void judge_way();
  // Starts a new text version: no search text is known absent from it.
  void next_version();
  // Applies units [from, end) to `piece` one after another, with no index.
  bool apply_directly(std::uint32_t from, std::string_view& piece, std::size_t limit);
  // The places the survey found in `piece`, if it lies within the surveyed bytes.
  std::optional<std::span<const std::uint32_t>> surveyed_places(std::string_view piece);
  // Applies the units whose pairs the index queues for `piece`, scanned whole or, when given,
  // only at `places` (surveyed_places); false when it grew too long.
  bool apply_indexed(std::string_view& piece, std::size_t limit,
                     std::optional<std::span<const std::uint32_t>> places = std::nullopt);

  // Where the indexed way stands after a unit's queued pairs were applied.
  enum class Indexed {
    kGoOn,         // later units' keys brought in by the change are queued
    kDirectAfter,  // every unit after this one is applied directly: cheaper than scanning
    kTooLong,      // the piece grew past its limit
  };
  // Applies unit `unit` in its one pass, then scans around its changes.
  Indexed apply_queued_unit(std::uint32_t unit, std::string_view& piece, std::size_t limit);
  // Applies the queued pairs of unit `unit` (queued_) one by one, scanning around each change.
  Indexed apply_queued_pairs(std::uint32_t unit, std::string_view& piece, std::size_t limit);
  // Empties the list of changes before a unit or pair is applied.
  void start_changes();
  // After unit `unit` changed `piece`: queues the later pairs whose keys its changes brought
  // in, or says the later units go direct when that costs less.
  Indexed rescan_after(std::uint32_t unit, std::string_view piece);

  std::shared_ptr<const RewritePlan> plan_;
  std::optional<PairIndex::Scan> scan_;  // with the plan's index
  MarkSet absent_;                       // per search id: not found in the current text
  std::string front_, back_;             // alternate homes of a piece being rewritten
  std::vector<std::uint32_t> queued_;    // queued pairs of the unit being applied
  bool indexed_ = false;                 // pieces go the indexed way; else directly
  Tally tally_;                          // pieces since the way was last judged
  std::uint32_t unprobed_ = 0;           // pieces gone direct since one was scanned for keys
  Changes changes_;
  std::string_view surveyed_;          // bytes whose key places are in places_, if any
  std::vector<std::uint32_t> places_;  // of the survey: PairIndex::survey's, ascending
  std::size_t next_place_ = 0;         // the first of places_ at or past the last piece
  PairObserver* observer_ = nullptr;   // hears of every change, if set
  Occurrences occurrences_;            // of the pair being applied, while observed
};

}  // namespace okikae
