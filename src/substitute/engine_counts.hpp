// For tests only: what the rewriters did, so that a test can tell a forced choice really ran.
// A run never sets it; the engine only adds to it when a test hands one in.
#pragma once

#include <atomic>
#include <cstdint>

namespace okikae::test_only {

// What rewriters did, added up over pieces and threads.
struct EngineCounts {
  std::atomic<std::uint64_t> unit_passes{0};          // units applied in one pass
  std::atomic<std::uint64_t> indexed_pieces{0};       // pieces begun the indexed way
  std::atomic<std::uint64_t> over_budget{0};          // indexed pieces finished directly, the
                                                      //   index's work past its budget
  std::atomic<std::uint64_t> direct_after_change{0};  // indexed pieces finished directly, a
                                                      //   rescan dearer than the units left
  std::atomic<std::uint64_t> surveyed_untouched{0};   // pieces handed back as they were, no
                                                      //   key place in them in a survey
};

}  // namespace okikae::test_only
