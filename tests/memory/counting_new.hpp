// What the calling thread has allocated, counted by the global allocation functions of the
// memory tests (counting_new.cpp): every heap block by the bytes asked for and
// kHeapBlockOverhead more, the allocator's share.
#pragma once

#include <cstddef>

namespace okikae::test_only {

// Counts the heap bytes the calling thread takes from its construction on: those still
// held, and the most held at once.
class AllocationCount {
 public:
  AllocationCount();
  // Bytes taken since construction and not given back (negative when more was given back).
  std::ptrdiff_t held() const;
  // The most `held` has been since construction.
  std::ptrdiff_t peak() const;

 private:
  std::ptrdiff_t start_;
};

}  // namespace okikae::test_only
