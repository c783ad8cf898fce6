// How a rewriting of the input ends, and the end every rewriting that wrote all it read
// comes to.
#pragma once

#include "common/text_reader.hpp"
#include "common/text_writer.hpp"

namespace okikae {

enum class RewriteStatus {
  kCompleted,            // every piece written and flushed
  kInputUnreadable,      // reading the input failed; the pieces before it are written
  kReferenceUnreadable,  // reading the reference file failed, or it changed while the run read
                         //   it again; the pieces before it are written
  kOutputUnwritable,     // the output refused a write
  kPieceTooLong,         // a piece would outgrow the limit; the pieces before it are written
  kOutOfMemory,          // memory ran out; the pieces before it are written
};

// The end of a rewriting that wrote every piece it read: `output` flushed, and a failed read
// of `input` told before a refused write.
RewriteStatus finish_rewrite(const TextReader& input, TextWriter& output);

}  // namespace okikae
