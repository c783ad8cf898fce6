// A batch of consecutive pieces of the input: read together, rewritten together (by one
// thread), written together, so that threads share out the work and the output keeps its
// order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_input.hpp"
#include "batch/run_observer.hpp"
#include "common/text_reader.hpp"
#include "common/text_writer.hpp"
#include "substitute/piece_rewriter.hpp"

namespace okikae {

class PieceBatch {
 public:
  // Reads pieces from `input` until about `bytes` are held or the input ends; `first`, when
  // given, is a piece already read that comes before them. False when no piece was read. When
  // memory runs out it throws with every piece read so far held: the room for a piece is made
  // before it is read, so none is lost. Whole lines are taken raw, as one block, where they can be:
  // the thread that rewrites the batch cuts them into pieces, not the one that reads.
  bool fill(TextReader& input, std::size_t bytes, const TextLine* first = nullptr);

  // Rewrites the pieces in order, from the first not yet rewritten, up to the first that
  // would grow too long, or until the rewritten texts kept pass `kept_bytes`, so that
  // pieces that grew much are not all held at once. Never throws: a failure (memory
  // running out) is kept, told by `failed`, and raised again by `write`; calling it again
  // goes on where it stopped.
  void rewrite(PieceRewriter& rewriter, std::size_t kept_bytes) noexcept;

  // True when the last `rewrite` stopped at a failure.
  bool failed() const { return failure_ != nullptr; }

  // True when the batch holds no piece.
  bool empty() const { return input_.empty(); }

  // Writes the rewritten pieces in order; false when `output` refused a write. Raises the
  // failure `rewrite` kept.
  bool write(TextWriter& output) const;

  // Rewrites with `rewriter` and writes, one at a time, the pieces `rewrite` left; false
  // when `output` refused a write or a piece grew too long (too_long() tells which). When
  // memory runs out it throws, and calling it again goes on with the piece it stopped at.
  bool write_rest(PieceRewriter& rewriter, TextWriter& output);

  // From now on `watch` (none: nullptr) is told of each piece rewritten, numbered from
  // `first_piece` for the batch's first.
  void watch(RunWatch* watch, std::uint64_t first_piece) {
    watch_ = watch;
    first_piece_ = first_piece;
  }

  // The pieces the batch holds.
  std::size_t size() { return input_.size(); }

  // True when the input ended while this batch was filled.
  bool reached_end() const { return input_.reached_end(); }

  // True when a piece would have grown past the limit; the pieces before it are written.
  bool too_long() const { return too_long_; }

 private:
  // Piece `i` rewritten by `rewriter`, told to the watch; nullopt when it grew too long.
  std::optional<std::string_view> rewrite_piece(PieceRewriter& rewriter, std::size_t i);

  BatchInput input_;               // the pieces as read
  std::string output_;             // the pieces rewritten, as they are written: line ends CR LF
  std::size_t done_ = 0;           // pieces rewritten
  bool too_long_ = false;          // piece done_ would grow too long
  std::exception_ptr failure_;     // what stopped `rewrite`, if anything did
  RunWatch* watch_ = nullptr;      // told of each piece rewritten, if set
  std::uint64_t first_piece_ = 0;  // the number of the batch's first piece in the input
};

}  // namespace okikae
