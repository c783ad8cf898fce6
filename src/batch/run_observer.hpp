// What a rewriting tells whoever watches it, piece by piece: okikae-preview's view of a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "substitute/pair_observer.hpp"

namespace okikae {

// A run with an observer rewrites on one thread. For each piece the calls come in this
// order: piece_read, then pair_applied for every pair that changed it, in list order, then
// piece_written, or piece_too_long, after which the run ends as it would unobserved. Pieces
// are numbered from 0 in input order. With pairs past the held ones (read again per batch),
// the pieces of one batch are all read before the first is changed, and a piece put off to
// the next batch (its batch's texts outgrew their bound) is read again: its calls start over
// with piece_read. No batch is rewritten again after memory ran out, as with workers: an
// observed run has none, and ends there.
class RunObserver {
 public:
  virtual void piece_read(std::uint64_t piece, std::string_view text, bool has_newline) = 0;
  // `pair` numbers the pair among those that can change a text (can_change), from 0 in
  // list order. Its search text began at the places `at` of `before`, ascending and never
  // overlapping; `after` is the piece once the pair was applied.
  virtual void pair_applied(std::uint64_t piece, std::uint64_t pair, std::string_view before,
                            std::string_view after, std::span<const std::size_t> at) = 0;
  // The piece as it goes to the output, its newline byte not included.
  virtual void piece_written(std::uint64_t piece, std::string_view text) = 0;
  virtual void piece_too_long(std::uint64_t piece) = 0;

 protected:
  ~RunObserver() = default;
};

// An observer of one batch of pieces, told of them as a RunObserver is, on the thread that
// rewrites the batch; its pieces are numbered from 0 at the batch's first.
class BatchObserver : public RunObserver {
 public:
  virtual ~BatchObserver() = default;
};

// Watches a run batch by batch, so that the held pairs' batches are rewritten by several
// threads as unobserved: each batch gets an observer of its own, made by the thread that
// reads, in input order, and handed back to `merge` in input order once the batch is
// written. A batch that ended with piece_too_long is the last merged. With pairs past the
// held ones, one observer watches the whole run (from piece 0) on one thread, and is merged
// at its end.
class RunObservers {
 public:
  // An observer for the next batch of the input.
  virtual std::unique_ptr<BatchObserver> batch() = 0;
  // Takes in what `batch` was told: every piece of its batch, or those up to its piece too
  // long.
  virtual void merge(BatchObserver& batch) = 0;

 protected:
  ~RunObservers() = default;
};

// Tells a RunObserver the engine's changes with the piece and list number they belong to.
class RunWatch final : public PairObserver {
 public:
  explicit RunWatch(RunObserver& observer) : observer_(observer) {}

  // Piece `piece` as read; the changes told from now on are made in it.
  void read(std::uint64_t piece, std::string_view text, bool has_newline) {
    piece_ = piece;
    observer_.piece_read(piece, text, has_newline);
  }
  // The changes told from now on are made in piece `piece`, numbered `first_pair` on.
  void at(std::uint64_t piece, std::uint64_t first_pair = 0) {
    piece_ = piece;
    first_pair_ = first_pair;
  }
  void written(std::uint64_t piece, std::string_view text) { observer_.piece_written(piece, text); }
  void too_long(std::uint64_t piece) { observer_.piece_too_long(piece); }

  void pair_applied(std::uint32_t pair, std::string_view before, std::string_view after,
                    std::span<const std::size_t> at) override {
    observer_.pair_applied(piece_, first_pair_ + pair, before, after, at);
  }
  // A pair numbered past the plan's, told by the batch layer itself.
  void pair_applied_at(std::uint64_t pair, std::string_view before, std::string_view after,
                       std::span<const std::size_t> at) {
    observer_.pair_applied(piece_, pair, before, after, at);
  }

 private:
  RunObserver& observer_;
  std::uint64_t piece_ = 0;       // the piece changes are made in
  std::uint64_t first_pair_ = 0;  // added to the plan's numbers
};

}  // namespace okikae
