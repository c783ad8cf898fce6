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

// The heap block of a string: none while its text fits in the object itself, else the
// text, its zero byte and the allocator's header, rounded up to the allocator's step.
std::size_t heap_block(const std::string& text) {
  if (text.size() <= std::string().capacity()) return 0;
  constexpr std::size_t kHeader = 16, kStep = 16;
  return (text.size() + 1 + kHeader + kStep - 1) / kStep * kStep;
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

std::size_t PieceRewriter::held_bytes(const Pair& pair, std::size_t held_before) {
  // The list of pairs grows by doubling: while it moves, its old block and one twice as
  // large are both held.
  constexpr std::size_t kListBytes = 3 * sizeof(Pair);
  // The index's lists grow the same way: the pair's filed key and its key group while they
  // are sorted and grouped, its number in its group, its queue marks, its lookup slots.
  constexpr std::size_t kIndexBytes = 192;
  // The same whatever the pairs: the sample's key counts (512 KiB while the index is
  // built), the 2-byte lookup table (256 KiB), the filters and the list of changes.
  constexpr std::size_t kFixedBytes = std::size_t{1} << 20;
  return (held_before == 0 ? kFixedBytes : 0) + kListBytes + kIndexBytes + heap_block(pair.search) +
         heap_block(pair.replacement);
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
