// The heart of a run: every piece of the input through every pair, out to the output.
#pragma once

#include "common/text_reader.hpp"
#include "common/text_writer.hpp"

namespace okikae {

enum class RewriteStatus {
  kCompleted,            // every piece written and flushed
  kInputUnreadable,      // reading the input failed; the pieces before it are written
  kReferenceUnreadable,  // reading the reference file failed; nothing written
  kOutputUnwritable,     // the output refused a write
  kPieceTooLong,         // a piece would outgrow the limit; the pieces before it are written
};

// Rewrites `input` piece by piece into `output` by the pairs of `reference`, which is
// read once, at the first piece; an empty input never reads it. Flushes `output`.
RewriteStatus rewrite_text(TextReader& input, TextReader& reference, TextWriter& output);

}  // namespace okikae
