// Pieces rewritten by a reference file larger than the held-pairs budget, a batch at a time:
// the held pairs first, then the rest of the file read once per batch and each of its pairs
// applied, in file order, to every piece of the batch that may hold its search text
// (text_index.hpp). The pieces are shared out among threads, each with an index of its own.
//
// Memory: the held pairs, plus per batch its input (`batch_bytes`), the pieces' texts (at
// most four times the input, past which the later pieces are put off to the next batch; one
// piece alone may still reach the 64 MiB limit), the index (about 10 bytes per byte of the
// texts, texts over 64 KiB not filed) and two chunks of at most 1 MiB of streamed pairs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "batch/rewrite_text.hpp"
#include "batch/run_observer.hpp"
#include "common/text_reader.hpp"
#include "common/text_writer.hpp"
#include "substitute/piece_rewriter.hpp"

namespace okikae {

// Rewrites `first` and the rest of `input` into `output` by the pairs of `held`, then those
// of `reference` from `rest_from` on, read again for every batch of about `batch_bytes` of
// input, on `threads` threads (fewer when the system gives fewer). The output, the status
// and the pieces written before a failure are those of applying every pair to one piece at
// a time: a failed read of `reference` is told before a piece too long. Memory running out
// throws, the batches before written. `observer`, when given, is told what is done (one
// thread then rewrites).
RewriteStatus rewrite_streamed(TextReader& input, TextReader& reference, TextWriter& output,
                               std::shared_ptr<const RewritePlan> held, std::uint64_t rest_from,
                               const TextLine& first, unsigned threads, std::size_t batch_bytes,
                               RunObserver* observer = nullptr);

}  // namespace okikae
