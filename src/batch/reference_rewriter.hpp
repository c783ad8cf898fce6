// Rewrites pieces by every pair of a reference file in bounded memory: the pairs that fit a
// budget are read once and indexed; the rest are read from the file again for every piece,
// after the held ones, in file order, so a reference file of any size can be used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/rewrite_text.hpp"
#include "common/pair.hpp"
#include "common/text_reader.hpp"
#include "substitute/piece_rewriter.hpp"

namespace okikae {

// A piece after every pair, or why there is none.
struct RewrittenPiece {
  RewriteStatus status;   // kCompleted, kPieceTooLong or kReferenceUnreadable
  std::string_view text;  // the rewritten piece, when completed
};

class ReferenceRewriter {
 public:
  // The pairs of a reference file that fit a budget, and where the others begin.
  struct HeldPairs {
    std::vector<Pair> pairs;                 // in file order
    std::optional<std::uint64_t> rest_from;  // where the first pair not held begins
  };

  // Reads the pairs of `reference` from where it stands as long as their
  // PieceRewriter::held_bytes add up to at most `budget`. A failed read shows in
  // `reference.failed()`.
  static HeldPairs read_held_pairs(TextReader& reference, std::size_t budget);

  // A rewriter of the pairs `held`, read from `reference`, with the rest read from it again
  // for every piece; `sample` is text like the pieces to come, and with `choices` it only
  // steers speed. `reference` must outlive this.
  ReferenceRewriter(TextReader& reference, HeldPairs held, std::string_view sample,
                    EngineChoices choices = {});

  // `piece` after every pair of the file in order: the held ones, then the others read
  // from the file again. A failed read of the file is told before a piece too long. The
  // text is valid until the next call. Every result must be at most `limit` bytes long.
  RewrittenPiece rewrite(std::string_view piece, std::size_t limit);

 private:
  // `text` after the pairs not held, read from where they begin.
  RewrittenPiece apply_rest(std::string_view text, std::size_t limit);
  // The end of a piece too long: reads the reference file on to its end, so that a read
  // failure there is told instead.
  RewrittenPiece too_long();

  TextReader& reference_;
  std::optional<std::uint64_t> rest_from_;  // where the first pair not held begins, if any
  PieceRewriter held_;                      // the pairs within the budget
  std::string search_, replacement_;        // the pair not held being applied
  std::string front_, back_;                // alternate homes of a piece after held_
};

}  // namespace okikae
