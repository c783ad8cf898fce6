#include "batch/piece_batch.hpp"

#include "common/limits.hpp"

namespace okikae {

bool PieceBatch::fill(TextReader& input, std::size_t bytes, const TextLine* first) {
  input_.clear();
  pieces_.clear();
  output_.clear();
  done_ = 0;
  too_long_ = false;
  failure_ = nullptr;
  reached_end_ = false;
  raw_ = false;
  // Whole lines in one raw block, which is read into room made for it first. A line longer
  // than the block is read piece by piece below.
  if (first == nullptr) {
    input_.reserve(bytes);
    while (input_.size() < bytes) {
      const auto lines = input.read_whole_lines(bytes - input_.size());
      if (!lines) {
        reached_end_ = input.read_ahead().empty();
        break;
      }
      input_.append(*lines);
      raw_ = true;
    }
    if (raw_ || reached_end_) return raw_;
  }
  // Room for one more piece, made before it is read.
  auto make_room = [this] {
    input_.reserve(input_.size() + kPieceCapacity);  // grows by doubling
    if (pieces_.size() == pieces_.capacity()) pieces_.reserve(2 * pieces_.size() + 16);
  };
  auto add = [this](const TextLine& piece) {
    pieces_.push_back({input_.size(), piece.text.size(), piece.has_newline});
    input_.append(piece.text);
  };
  if (first != nullptr) {
    make_room();
    add(*first);
  }
  while (input_.size() < bytes) {
    make_room();
    const auto piece = input.read_line(kPieceCapacity);
    if (!piece) {
      reached_end_ = true;
      break;
    }
    add(*piece);
  }
  return !pieces_.empty();
}

void PieceBatch::split() {
  if (!raw_) return;
  pieces_.clear();
  std::size_t at = 0, taken = 0;
  while (at < input_.size()) {
    const std::string_view rest = std::string_view(input_).substr(at);
    const TextLine line = split_line(rest, kPieceCapacity, taken);
    pieces_.push_back({at, line.text.size(), line.has_newline});
    at += taken;
  }
  raw_ = false;
}

std::optional<std::string_view> PieceBatch::rewrite_piece(PieceRewriter& rewriter, std::size_t i) {
  const Piece& piece = pieces_[i];
  const std::string_view text(input_.data() + piece.at, piece.length);
  if (watch_ == nullptr) return rewriter.rewrite(text, rewritten_text_limit(piece.has_newline));
  watch_->read(first_piece_ + i, text, piece.has_newline);
  const auto result = rewriter.rewrite(text, rewritten_text_limit(piece.has_newline));
  if (result)
    watch_->written(first_piece_ + i, *result);
  else
    watch_->too_long(first_piece_ + i);
  return result;
}

void PieceBatch::rewrite(PieceRewriter& rewriter, std::size_t kept_bytes) noexcept {
  failure_ = nullptr;
  try {
    split();
    for (; done_ < pieces_.size() && output_.size() <= kept_bytes; ++done_) {
      const auto result = rewrite_piece(rewriter, done_);
      if (!result) {
        too_long_ = true;
        return;
      }
      // Room first, so that a piece is written to output_ whole or not at all.
      output_.reserve(output_.size() + result->size() + 2);
      output_.append(*result);
      if (pieces_[done_].has_newline) output_.append("\r\n");
    }
  } catch (...) {
    failure_ = std::current_exception();
  }
}

bool PieceBatch::write_rest(PieceRewriter& rewriter, TextWriter& output) {
  for (; done_ < pieces_.size(); ++done_) {
    const auto result = rewrite_piece(rewriter, done_);
    if (!result) {
      too_long_ = true;
      return false;
    }
    output.write_line(*result, pieces_[done_].has_newline);
    if (output.failed()) return false;
  }
  return true;
}

bool PieceBatch::write(TextWriter& output) const {
  output.write_as_is(output_);
  if (output.failed()) return false;
  if (failure_) std::rethrow_exception(failure_);
  return true;
}

}  // namespace okikae
