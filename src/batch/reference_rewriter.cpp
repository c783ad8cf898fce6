/*
 * Applies the pairs to a piece in two stages: the held ones through held_, then those from
 * rest_from_ on, read from the file again for each piece. Without rest_from_ the file is not
 * touched after the held pairs are read. Each rewrite moves the reader's position, so every path
 * seeks before it reads.
 */
#include "batch/reference_rewriter.hpp"

#include <utility>

#include "common/limits.hpp"
#include "reference/read_pair.hpp"
#include "substitute/replace_all.hpp"

namespace okikae {

ReferenceRewriter::ReferenceRewriter(TextReader& reference, HeldPairs held, std::string_view sample,
                                     EngineChoices choices)
    : reference_(reference),
      rest_from_(held.rest_from),
      held_(std::move(held.pairs), sample, choices) {}

ReferenceRewriter::HeldPairs ReferenceRewriter::read_held_pairs(TextReader& reference,
                                                                std::size_t budget) {
  HeldPairs held;
  std::size_t spent = 0;
  Pair pair;
  for (;;) {
    // Taken before the read, so that rest_from points at the start of the pair that did not fit.
    const std::uint64_t begins = reference.position();
    if (!read_pair(reference, pair.search, pair.replacement)) break;
    const std::size_t cost = PieceRewriter::held_bytes(pair, held.pairs.size());
    // spent never exceeds budget, so the subtraction cannot wrap. With a budget of 100 and 70
    // spent, a cost of 40 is over the 30 left and ends the held pairs.
    if (cost > budget - spent) {
      held.rest_from = begins;
      break;
    }
    spent += cost;
    held.pairs.push_back(pair);
  }
  return held;
}

RewrittenPiece ReferenceRewriter::rewrite(std::string_view piece, std::size_t limit) {
  const auto text = held_.rewrite(piece, limit);
  if (!text) {
    if (rest_from_ && !reference_.seek(*rest_from_))
      return {RewriteStatus::kReferenceUnreadable, {}};
    return too_long();
  }
  if (!rest_from_) return {RewriteStatus::kCompleted, *text};
  return apply_rest(*text, limit);
}

RewrittenPiece ReferenceRewriter::apply_rest(std::string_view text, std::size_t limit) {
  give_back_if_large(front_);
  give_back_if_large(back_);
  if (!reference_.seek(*rest_from_)) return {RewriteStatus::kReferenceUnreadable, {}};
  while (read_pair(reference_, search_, replacement_)) {
    switch (replace_all(text, search_, replacement_, back_, limit)) {
      case ReplaceResult::kUnchanged:
        break;
      case ReplaceResult::kReplaced:
        // The result becomes front_ and `text` views it, which leaves back_ free for the next pair
        // to write without overwriting its own source.
        std::swap(front_, back_);
        text = front_;
        break;
      case ReplaceResult::kTooLong:
        return too_long();
    }
  }
  // The loop ends alike at the end of the file and at a failed read; only this check tells them
  // apart.
  if (reference_.failed()) return {RewriteStatus::kReferenceUnreadable, {}};
  return {RewriteStatus::kCompleted, text};
}

RewrittenPiece ReferenceRewriter::too_long() {
  if (rest_from_) {
    while (reference_.read_line(kSectionCapacity)) {
    }
    if (reference_.failed()) return {RewriteStatus::kReferenceUnreadable, {}};
  }
  return {RewriteStatus::kPieceTooLong, {}};
}

}  // namespace okikae
