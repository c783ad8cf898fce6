#include "batch/rewrite_text.hpp"

#include <optional>
#include <utility>

#include "common/limits.hpp"
#include "reference/read_pair.hpp"
#include "substitute/piece_rewriter.hpp"

namespace okikae {

RewriteStatus rewrite_text(TextReader& input, TextReader& reference, TextWriter& output) {
  std::optional<PieceRewriter> rewriter;
  while (const auto piece = input.read_line(kPieceCapacity)) {
    if (!rewriter) {
      auto pairs = read_pairs(reference);
      if (reference.failed()) return RewriteStatus::kReferenceUnreadable;
      // What the input holds next tells which parts of the search texts are rare.
      rewriter.emplace(std::move(pairs), input.read_ahead());
    }
    // The limit is the whole piece's, its newline byte included.
    const auto text =
        rewriter->rewrite(piece->text, kMaxRewrittenPiece - (piece->has_newline ? 1 : 0));
    if (!text) {
      output.flush();
      return RewriteStatus::kPieceTooLong;
    }
    output.write_line(*text, piece->has_newline);
    if (output.failed()) return RewriteStatus::kOutputUnwritable;
  }
  if (input.failed()) {
    output.flush();
    return RewriteStatus::kInputUnreadable;
  }
  return output.flush() ? RewriteStatus::kCompleted : RewriteStatus::kOutputUnwritable;
}

}  // namespace okikae
