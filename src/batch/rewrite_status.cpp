/*
 * Flushes the output on both paths, so a failed read still sends out the pieces before it.
 */
#include "batch/rewrite_status.hpp"

namespace okikae {

RewriteStatus finish_rewrite(const TextReader& input, TextWriter& output) {
  if (input.failed()) {
    output.flush();
    return RewriteStatus::kInputUnreadable;
  }
  return output.flush() ? RewriteStatus::kCompleted : RewriteStatus::kOutputUnwritable;
}

}  // namespace okikae
