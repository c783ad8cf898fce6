// The pieces of a batch one thread rewrites against the held pairs and then the streamed
// ones: for each streamed pair, only the pieces an index of their texts names as maybe
// holding its search text (text_index.hpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/batch_input.hpp"
#include "batch/crew.hpp"
#include "batch/pair_chunk.hpp"
#include "batch/piece_texts.hpp"
#include "batch/run_observer.hpp"
#include "substitute/piece_rewriter.hpp"
#include "substitute/replace_all.hpp"
#include "substitute/text_index.hpp"

namespace okikae {

// Replacements in one piece past which its whole text is filed again, not each place.
inline constexpr std::size_t kMostPlacesFiled = 64;

// Where the work on a batch ends, as its shares find it: the first piece found too long,
// and the first put off to the next batch because the texts held grew too large.
class BatchCut {
 public:
  explicit BatchCut(std::size_t pieces) : too_long_at_(pieces), put_off_from_(pieces) {}

  // The first piece no more work is done on.
  std::size_t work_ends() const {
    return std::min(too_long_at_.load(std::memory_order_relaxed),
                    put_off_from_.load(std::memory_order_relaxed));
  }
  std::size_t too_long_at() const { return too_long_at_.load(); }
  std::size_t put_off_from() const { return put_off_from_.load(); }

  void too_long(std::size_t piece) { lower(too_long_at_, piece); }
  void put_off(std::size_t piece) { lower(put_off_from_, piece); }

 private:
  static void lower(std::atomic<std::size_t>& value, std::size_t to) {
    std::size_t now = value.load();
    while (to < now && !value.compare_exchange_weak(now, to)) {
    }
  }

  std::atomic<std::size_t> too_long_at_;
  std::atomic<std::size_t> put_off_from_;
};

class StreamedShare final : public CrewTask {
 public:
  // `watch`, when given, is told what is done to the pieces.
  StreamedShare(std::shared_ptr<const RewritePlan> held, RunWatch* watch);

  // Takes pieces [first, first + count) of `batch`, whose first piece is piece `batch_first`
  // of the input; their texts may grow `budget` bytes past their input in all, past which
  // the share's last pieces are put off (the batch's first piece never is). The batch must
  // neither gain nor lose pieces while the share works on them.
  void take(const BatchInput& batch, std::size_t first, std::size_t count,
            std::uint64_t batch_first, std::size_t budget, BatchCut& cut);

  // What `run` does next: the held pairs, then files the texts in the index; or the pairs
  // of `chunk`, whose first is the `first_pair`th streamed (from 1).
  void next_held() { chunk_ = nullptr; }
  void next_chunk(const PairChunk& chunk, std::uint64_t first_pair) {
    chunk_ = &chunk;
    first_pair_ = first_pair;
  }

  // Does what `next_held` or `next_chunk` asked; a failure is kept for `rethrow_failure`.
  void run(std::size_t thread) noexcept override;
  // Raises what the last `run` raised, if anything.
  void rethrow_failure() {
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

  // Piece `i` of the share as rewritten.
  std::string_view text(std::size_t i) const { return texts_[i]; }
  bool has_newline(std::size_t i) const { return newline_[i]; }
  std::size_t first() const { return first_; }
  std::size_t size() const { return texts_.size(); }
  // Times the share's texts were gathered into one block since `take`.
  std::size_t texts_gathered() const { return texts_.gathers(); }

 private:
  void rewrite_held();
  void apply(const PairChunk& chunk, std::uint64_t first_pair);
  // Applies one pair, the `stamp`th streamed, to piece `i`, and files the change in the index
  // now or, when `later`, by `file_changed`; false when the piece grew too long.
  bool apply_to(std::uint32_t i, std::string_view search, std::string_view replacement,
                std::uint64_t stamp, bool later);
  // Files the whole text of the pieces whose filing was left for later.
  void file_changed();
  std::size_t limit(std::size_t i) const { return rewritten_text_limit(newline_[i]); }

  // Piece `i` is now `text`, which must not lie in the texts' store.
  void assign(std::size_t i, std::string_view text);
  // Gives up the pieces from piece `end` of the batch on: no more work is done on them.
  void release_from(std::size_t end);
  // Puts off the share's last pieces until its texts are within the budget again.
  void put_off_last();
  void tell(std::uint32_t i, std::string_view before, std::size_t search_size, std::uint64_t stamp);

  // Where replace_all put its replacement texts.
  struct Places final : ReplacementObserver {
    void replaced_at(std::size_t position, std::size_t length) override {
      if (list.size() <= kMostPlacesFiled || every) list.push_back({position, length});
    }
    std::vector<std::pair<std::size_t, std::size_t>> list;  // at most kMostPlacesFiled + 1,
                                                            //   unless `every`
    bool every = false;                                     // every place is listed, for a watch
  };

  std::size_t held_pairs_;  // pairs the held plan numbers; the streamed ones come after
  PieceRewriter held_;
  RunWatch* watch_;
  const PairChunk* chunk_ = nullptr;  // what run() applies; none: the held pairs
  std::uint64_t first_pair_ = 0;
  std::exception_ptr failure_;
  BatchCut* cut_ = nullptr;
  std::uint64_t batch_first_ = 0;
  std::size_t first_ = 0;
  std::vector<std::string_view> input_;  // per piece: its text as read
  PieceTexts texts_;                     // per piece: its text now
  std::vector<bool> newline_;
  std::ptrdiff_t grown_ = 0;  // bytes the texts not given up hold past their input
  std::ptrdiff_t budget_ = 0;
  std::vector<std::uint64_t> seen_;  // per piece: the last pair it was checked for
  std::size_t released_ = 0;         // pieces [released_, size) are given up
  TextIndex index_;
  std::vector<std::uint32_t> candidates_;
  std::vector<std::uint32_t> changed_;  // pieces changed and not yet filed again
  std::string spare_;
  Places places_;
  std::vector<std::size_t> at_;  // where a pair's search text stood, for the watch
};

}  // namespace okikae
