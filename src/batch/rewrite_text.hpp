// The heart of a run: every piece of the input through every pair, out to the output.
#pragma once

#include <cstddef>

#include "batch/batch_counts.hpp"
#include "batch/held_pairs.hpp"
#include "batch/rewrite_status.hpp"
#include "batch/run_observer.hpp"
#include "common/limits.hpp"
#include "common/text_reader.hpp"
#include "common/text_writer.hpp"
#include "substitute/piece_rewriter.hpp"

namespace okikae {

// How the work is shared out; the result never depends on it.
struct RewriteSettings {
  unsigned threads = 0;                          // threads that rewrite pieces; 0: one per core
  std::size_t batch_bytes = kBatchBytes;         // input handed to a thread at once
  std::size_t held_budget = kHeldPairsBudget;    // memory for the pairs held; the rest streamed
  std::size_t held_most_pairs = kMostHeldPairs;  // pairs held at most when the rest can be
                                                 //   streamed
  std::size_t stream_batch_bytes = kStreamBatchBytes;  // input per read of the pairs streamed
  EngineChoices engine = {};                           // the engine's own choices, forced or not
  RunObserver* observer = nullptr;    // told what the rewriting does; then one thread rewrites
  RunObservers* observers = nullptr;  // else, when set: an observer per batch of held pairs,
                                      //   threads as unobserved (run_observer.hpp)
  BatchCounts* counts = nullptr;      // when set, what the batch layer does is added to it
};

// Rewrites `input` piece by piece into `output` by the pairs of `reference`, which is
// read at the first piece; an empty input never reads it. Pairs are held as long as
// holding them takes at most the budget (HeldCost) and, where `reference` can be read
// again, up to `held_most_pairs` of them; the rest are read from
// `reference` again for every batch of pieces (streamed_rewrite.hpp). Flushes `output`. An
// input of more than one batch is rewritten by the crew's threads when the machine has several
// cores; the output, the status and the bytes written before a failure are the same. Memory
// running out while workers run stops them, and the batch is rewritten again on this thread;
// only where this thread alone runs out does it throw, the pieces before written.
RewriteStatus rewrite_text(TextReader& input, TextReader& reference, TextWriter& output,
                           const RewriteSettings& settings = {});

}  // namespace okikae
