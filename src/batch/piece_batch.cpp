/*
 * Carries a batch's pieces through fill, rewrite, write and write_rest, in that order. The index
 * done_ links the steps: rewrite gathers finished texts in output_ until a limit, a piece too long
 * or an exception stops it, and write_rest goes on from that index, straight to the writer. So
 * write must come first, or later pieces would precede earlier ones.
 */
#include "batch/piece_batch.hpp"

#include "common/limits.hpp"

namespace okikae {

bool PieceBatch::fill(TextReader& input, std::size_t bytes, const TextLine* first) {
  input_.clear();
  output_.clear();
  done_ = 0;
  too_long_ = false;
  failure_ = nullptr;
  if (first != nullptr) input_.add(*first);
  input_.fill(input, bytes);
  return !input_.empty();
}

std::optional<std::string_view> PieceBatch::rewrite_piece(PieceRewriter& rewriter, std::size_t i) {
  const std::string_view text = input_.text(i);
  const std::size_t limit = rewritten_text_limit(input_.has_newline(i));
  if (watch_ == nullptr) return rewriter.rewrite(text, limit);
  watch_->read(first_piece_ + i, text, input_.has_newline(i));
  const auto result = rewriter.rewrite(text, limit);
  if (result)
    watch_->written(first_piece_ + i, *result);
  else
    watch_->too_long(first_piece_ + i);
  return result;
}

void PieceBatch::rewrite(PieceRewriter& rewriter, std::size_t kept_bytes) noexcept {
  failure_ = nullptr;
  try {
    const PieceRewriter::Survey survey(rewriter, input_.all());
    // Tested before each piece, so the last may overshoot: with kept_bytes 10 and texts of 8 bytes
    // plus CR LF, the second still runs at size 10 and leaves 20.
    for (; done_ < input_.size() && output_.size() <= kept_bytes; ++done_) {
      const auto result = rewrite_piece(rewriter, done_);
      if (!result) {
        too_long_ = true;
        return;
      }
      // Room first, so that a piece is written to output_ whole or not at all.
      output_.reserve(output_.size() + result->size() + 2);
      output_.append(*result);
      if (input_.has_newline(done_)) output_.append("\r\n");
    }
  } catch (...) {
    failure_ = std::current_exception();
  }
}

bool PieceBatch::write_rest(PieceRewriter& rewriter, TextWriter& output) {
  for (; done_ < input_.size(); ++done_) {
    const auto result = rewrite_piece(rewriter, done_);
    if (!result) {
      too_long_ = true;
      return false;
    }
    output.write_line(*result, input_.has_newline(done_));
    if (output.failed()) return false;
  }
  return true;
}

bool PieceBatch::write(TextWriter& output) const {
  output.write_as_is(output_);
  if (output.failed()) return false;
  // Raised only once the texts finished before the failure have gone out.
  if (failure_) std::rethrow_exception(failure_);
  return true;
}

}  // namespace okikae
