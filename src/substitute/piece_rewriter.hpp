// Applies a list of pairs to one piece after another.
//
// The list is prepared once (`RewritePlan`): pairs that cannot change a text are dropped,
// and the rest are cut into units, runs of consecutive pairs that cannot interact
// (pair_groups.hpp). Applying a unit's pairs one after another, or all at once in one pass
// over the text (group_replacer.hpp), gives the same bytes; the one pass is used for units
// of eight pairs or more. A piece then meets the units in list order in one of two ways:
//   - direct: every unit scans the piece. Chosen when a sample of the input shows that the
//     units occur in most pieces anyway (dense lists such as character normalisations).
//   - indexed: a key scan of the piece (pair_index.hpp) queues only the pairs that can
//     occur, and after a change only the bytes around the inserted text are scanned again.
//     A unit runs its one pass when eight or more of its pairs are queued; fewer are
//     applied one by one. A search text not found in a text is not looked for again in it.
//
// Bound. The straightforward way applies every pair to the whole piece, so a piece costs
// it at least one step per pair and per byte. The indexed way counts its own steps (bytes
// scanned, table entries probed, pairs queued) and, once they pass half of
// (units) x (piece length + 64), applies the units left directly; it also goes direct when
// scanning a change's new text would cost more than scanning the piece once per unit left.
// Direct application of a unit costs no more than the straightforward scan of the piece for
// each of its pairs: find_substring and a group's pass compare at most a search text's
// length at a place, as that scan does, and a key lookup is a binary search. So a piece
// costs at most a small constant times what the straightforward way costs it, plus the
// bytes written.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/limits.hpp"
#include "common/pair_list.hpp"
#include "substitute/group_replacer.hpp"
#include "substitute/mark_set.hpp"
#include "substitute/pair_groups.hpp"
#include "substitute/pair_index.hpp"
#include "substitute/replace_all.hpp"

namespace okikae {

// How a plan meets a piece: chosen from a sample, or always one way.
enum class Strategy { kChoose, kIndexed, kDirect };

// When a unit runs its one pass instead of applying its pairs one by one: from eight pairs
// (queued, on the indexed way), or for every unit, or never.
enum class UnitPass { kFromEight, kAlways, kNever };

// What rewriters did, added up over pieces and threads; tests check that a forced choice
// really ran.
struct EngineCounts {
  std::atomic<std::uint64_t> unit_passes{0};         // units applied in one pass
  std::atomic<std::uint64_t> indexed_pieces{0};      // pieces begun the indexed way
  std::atomic<std::uint64_t> switches_to_direct{0};  // indexed pieces finished directly
};

// The choices the engine makes for speed, each of which tests and benchmarks can force.
// The bytes a rewriter gives never depend on them.
struct EngineChoices {
  Strategy way = Strategy::kChoose;
  UnitPass pass = UnitPass::kFromEight;
  EngineCounts* counts = nullptr;  // when set, what the rewriters do is added to it
};

// The pairs of a run, prepared for every piece. Never changes once built: threads share it.
class RewritePlan {
 public:
  // `sample` is text like the pieces to come; with `choices` it only steers speed.
  explicit RewritePlan(PairList pairs, std::string_view sample = {}, EngineChoices choices = {});
  // The units' passes view pairs_ where it is: a plan stays where it was built.
  RewritePlan(const RewritePlan&) = delete;
  RewritePlan& operator=(const RewritePlan&) = delete;

  // True when no pair can change a text.
  bool changes_nothing() const { return units_.empty(); }

 private:
  friend class PieceRewriter;

  // Whether a sample says the units occur in most pieces, so scanning for keys costs more
  // than it saves.
  bool dense_in(std::string_view sample) const;
  // Numbers the search texts of pairs_ into search_id_, equal texts alike.
  void number_searches();

  PairList pairs_;                          // those that can change a text, in list order
  std::vector<PairGroup> units_;            // runs of pairs_, in order
  std::size_t pass_from_;                   // queued pairs from which a unit runs its pass
  EngineCounts* counts_;                    // where rewriters add what they did, if anywhere
  std::vector<GroupReplacer> replacers_;    // one per unit of at least pass_from_ pairs
  std::vector<std::uint32_t> replacer_of_;  // per unit: index into replacers_, or UINT32_MAX
  std::vector<std::uint32_t> unit_of_;      // per pair: the unit it belongs to
  std::vector<std::uint32_t> search_id_;    // per pair: one number per distinct search text
  std::size_t search_ids_ = 0;              // distinct search texts numbered
  std::optional<PairIndex> index_;          // absent when every unit scans every piece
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

  // Applies unit `unit` to `piece` (moved to the rewriter's buffers when it changes).
  ReplaceResult apply(std::uint32_t unit, std::string_view& piece, std::size_t limit,
                      ReplacementObserver* observer);
  // Applies the single pair `pair` to `piece`, likewise.
  ReplaceResult apply_pair(std::uint32_t pair, std::string_view& piece, std::size_t limit,
                           ReplacementObserver* observer);
  // Takes the rewriter's new text as `piece`, after a change.
  void changed_to(std::string_view& piece);
  // Starts a new text: no search text is known absent from it.
  void next_version();
  // Applies units [from, end) to `piece` one after another, with no index.
  bool apply_directly(std::uint32_t from, std::string_view& piece, std::size_t limit);
  // Applies the units whose pairs the index queues for `piece`; false when it grew too long.
  bool apply_indexed(std::string_view& piece, std::size_t limit);
  // Applies unit `number` (`whole_unit`) or pair `number`, then queues the pairs of later
  // units whose keys the change brought in, or sets direct_from_ when applying every later
  // unit costs less; false when the piece grew too long.
  bool apply_and_rescan(std::uint32_t number, bool whole_unit, std::string_view& piece,
                        std::size_t limit);

  std::shared_ptr<const RewritePlan> plan_;
  std::optional<PairIndex::Scan> scan_;  // with the plan's index
  MarkSet absent_;                       // per search id: not found in the current text
  std::string front_, back_;             // alternate homes of a piece being rewritten
  std::vector<std::uint32_t> members_;   // queued pairs of the unit being applied
  std::uint32_t direct_from_ = 0;        // unit from which the piece goes on directly, if any
  Changes changes_;
};

}  // namespace okikae
