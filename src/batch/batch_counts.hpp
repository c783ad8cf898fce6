// What the batch layer does, counted for the tests (RewriteSettings::counts): the output
// never depends on it, the work done does.
#pragma once

#include <atomic>
#include <cstdint>

namespace okikae {

struct BatchCounts {
  std::atomic<std::uint64_t> streamed_passes{0};  // reads of the streamed pairs: one per batch,
                                                  //   and one more per batch rewritten again
  std::atomic<std::uint64_t> pieces_put_off{0};   // pieces begun in a batch and left to the next
  std::atomic<std::uint64_t> texts_gathered{0};   // piece texts gathered into one block
  std::atomic<std::uint64_t> batches_redone{0};   // batches rewritten again on one thread after
                                                  //   memory ran out with workers running
};

}  // namespace okikae
