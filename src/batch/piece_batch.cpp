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

void PieceBatch::rewrite(PieceRewriter& rewriter, std::size_t kept_bytes) noexcept {
  failure_ = nullptr;
  try {
    for (; done_ < pieces_.size() && output_.size() <= kept_bytes; ++done_) {
      Piece& piece = pieces_[done_];
      const std::string_view text(input_.data() + piece.at, piece.length);
      const auto result = rewriter.rewrite(text, rewritten_text_limit(piece.has_newline));
      if (!result) {
        too_long_ = true;
        return;
      }
      if (result->data() != text.data()) {
        const std::size_t at = output_.size();
        output_.append(*result);
        piece = {at, result->size(), piece.has_newline, true};
      }
    }
  } catch (...) {
    failure_ = std::current_exception();
  }
}

bool PieceBatch::write_rest(PieceRewriter& rewriter, TextWriter& output) {
  for (; done_ < pieces_.size(); ++done_) {
    const Piece& piece = pieces_[done_];
    const auto result = rewriter.rewrite(std::string_view(input_.data() + piece.at, piece.length),
                                         rewritten_text_limit(piece.has_newline));
    if (!result) {
      too_long_ = true;
      return false;
    }
    output.write_line(*result, piece.has_newline);
    if (output.failed()) return false;
  }
  return true;
}

bool PieceBatch::write(TextWriter& output) const {
  for (std::size_t i = 0; i < done_; ++i) {
    const Piece& piece = pieces_[i];
    const std::string& home = piece.rewritten ? output_ : input_;
    output.write_line(std::string_view(home.data() + piece.at, piece.length), piece.has_newline);
    if (output.failed()) return false;
  }
  if (failure_) std::rethrow_exception(failure_);
  return true;
}

}  // namespace okikae
