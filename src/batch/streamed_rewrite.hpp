// Pieces rewritten by a reference file larger than the held-pairs budget, a batch at a time:
// the held pairs first, then the rest of the file read once per batch and each of its pairs
// applied, in file order, to every piece of the batch that may hold its search text
// (streamed_share.hpp). The pieces are shared out among the crew's threads.
//
// Memory: the held pairs, plus per batch its input (`batch_bytes`), the pieces' texts (at
// most four times the input past the input itself, past which the later pieces are put off
// to the next batch, and the batch after it reads less; one piece alone may still reach the
// 64 MiB limit), the index (about 10 bytes per byte of the texts, texts over 64 KiB not
// filed) and two chunks of at most 1 MiB of streamed pairs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "batch/batch_counts.hpp"
#include "batch/rewrite_status.hpp"
#include "batch/run_observer.hpp"
#include "common/text_reader.hpp"
#include "common/text_writer.hpp"
#include "substitute/piece_rewriter.hpp"

namespace okikae {

// How the streamed pairs are applied; the output never depends on it.
struct StreamedSettings {
  unsigned threads = 1;             // threads that rewrite (fewer when the system gives fewer)
  std::size_t batch_bytes = 0;      // input per read of the streamed pairs, at most
  RunObserver* observer = nullptr;  // told what is done; then one thread rewrites
  BatchCounts* counts = nullptr;    // when set, what is done is added to it
};

// Rewrites `first` and the rest of `input` into `output` by the pairs of `held`, then those
// of `reference` from `rest_from` on, read again for every batch of input. The output, the
// status and the pieces written before a failure are those of applying every pair to one
// piece at a time: a failed read of `reference` is told before a piece too long, and so is a
// `reference` found changed when it is read again (its size, its time of change or the bytes
// of its pairs). Memory running out with workers running stops them and rewrites the batch
// again on this thread; when that fails too it throws, the batches before written.
RewriteStatus rewrite_streamed(TextReader& input, TextReader& reference, TextWriter& output,
                               std::shared_ptr<const RewritePlan> held, std::uint64_t rest_from,
                               const TextLine& first, const StreamedSettings& settings);

}  // namespace okikae
