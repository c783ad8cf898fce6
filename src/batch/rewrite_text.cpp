#include "batch/rewrite_text.hpp"

#include <optional>

#include "batch/reference_rewriter.hpp"
#include "common/limits.hpp"

namespace okikae {

RewriteStatus rewrite_text(TextReader& input, TextReader& reference, TextWriter& output,
                           std::size_t held_budget) {
  std::optional<ReferenceRewriter> rewriter;
  while (const auto piece = input.read_line(kPieceCapacity)) {
    if (!rewriter) {
      // What the input holds next tells which parts of the search texts are rare.
      rewriter.emplace(reference, input.read_ahead(), held_budget);
      if (reference.failed()) return RewriteStatus::kReferenceUnreadable;
    }
    // The limit is the whole piece's, its newline byte included.
    const RewrittenPiece rewritten =
        rewriter->rewrite(piece->text, kMaxRewrittenPiece - (piece->has_newline ? 1 : 0));
    if (rewritten.status != RewriteStatus::kCompleted) {
      output.flush();
      return rewritten.status;
    }
    output.write_line(rewritten.text, piece->has_newline);
    if (output.failed()) return RewriteStatus::kOutputUnwritable;
  }
  if (input.failed()) {
    output.flush();
    return RewriteStatus::kInputUnreadable;
  }
  return output.flush() ? RewriteStatus::kCompleted : RewriteStatus::kOutputUnwritable;
}

}  // namespace okikae
