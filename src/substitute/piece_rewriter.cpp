#include "substitute/piece_rewriter.hpp"

#include <utility>

#include "substitute/replace_all.hpp"

namespace okikae {
namespace {

// Rewriting buffers larger than this are given back between pieces, so that one runaway
// piece does not keep its memory for the rest of the run.
constexpr std::size_t kKeptCapacity = std::size_t{1} << 20;

void give_back_if_large(std::string& buffer) {
  if (buffer.capacity() > kKeptCapacity) std::string().swap(buffer);
}

}  // namespace

void PieceRewriter::Changes::replaced_at(std::size_t position) {
  if (positions.size() < kMaxTracked)
    positions.push_back(position);
  else
    overflowed = true;
}

PieceRewriter::PieceRewriter(std::vector<Pair> pairs, std::string_view sample)
    : pairs_(std::move(pairs)), index_(pairs_, sample) {
  changes_.positions.reserve(Changes::kMaxTracked);
}

std::optional<std::string_view> PieceRewriter::rewrite(std::string_view piece, std::size_t limit) {
  if (index_.empty()) return piece;
  give_back_if_large(front_);
  give_back_if_large(back_);
  // Only pairs filed under a key the piece holds can match. A replacement can bring in keys
  // for later pairs only where it put its text, so only there is the piece scanned again.
  index_.begin_piece();
  index_.scan(piece, 0);
  while (const auto number = index_.next()) {
    const Pair& pair = pairs_[*number];
    changes_.positions.clear();
    changes_.overflowed = false;
    switch (replace_all(piece, pair.search, pair.replacement, back_, limit, &changes_)) {
      case ReplaceResult::kUnchanged:
        break;
      case ReplaceResult::kReplaced:
        std::swap(front_, back_);
        piece = front_;
        if (changes_.overflowed) {
          index_.scan(piece, *number + 1);
        } else {
          for (const std::size_t at : changes_.positions)
            index_.scan_around(piece, at, pair.replacement.size(), *number + 1);
        }
        break;
      case ReplaceResult::kTooLong:
        return std::nullopt;
    }
  }
  return piece;
}

}  // namespace okikae
