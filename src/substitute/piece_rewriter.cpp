#include "substitute/piece_rewriter.hpp"

#include <utility>

#include "substitute/replace_all.hpp"

namespace okikae {

PieceRewriter::PieceRewriter(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

std::optional<std::string_view> PieceRewriter::rewrite(std::string_view piece) {
  for (const Pair& pair : pairs_) {
    switch (replace_all(piece, pair.search, pair.replacement, back_)) {
      case ReplaceResult::kUnchanged:
        break;
      case ReplaceResult::kReplaced:
        std::swap(front_, back_);
        piece = front_;
        break;
      case ReplaceResult::kTooLong:
        return std::nullopt;
    }
  }
  return piece;
}

}  // namespace okikae
