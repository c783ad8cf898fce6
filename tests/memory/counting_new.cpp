// The global allocation functions of the memory tests: each block carries its size in a
// header, so that giving it back is counted too, on the thread that gives it back. Counts
// are per thread, so tests running threads of their own do not disturb one another.
#include "memory/counting_new.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/limits.hpp"

namespace okikae::test_only {
namespace {

struct Counts {
  std::ptrdiff_t held = 0;
  std::ptrdiff_t peak = 0;
};

// This thread's counts; plain data, so usable before main and while threads end.
thread_local Counts counts;

constexpr std::size_t kHeader = 16;  // keeps the block aligned for any fundamental type

void count(std::ptrdiff_t bytes) {
  counts.held += bytes;
  counts.peak = std::max(counts.peak, counts.held);
}

std::ptrdiff_t cost_of(std::size_t size) {
  return static_cast<std::ptrdiff_t>(size + kHeapBlockOverhead);
}

// A block of `size` bytes aligned to `alignment` (a power of two, at least kHeader), its size
// stored in the kHeader bytes before it, or nullptr.
void* allocate(std::size_t size, std::size_t alignment) {
  const std::size_t front = std::max(alignment, kHeader);
  void* base =
      alignment <= kHeader
          ? std::malloc(size + front)
          : std::aligned_alloc(alignment, (size + front + alignment - 1) / alignment * alignment);
  if (base == nullptr) return nullptr;
  unsigned char* block = static_cast<unsigned char*>(base) + front;
  std::memcpy(block - kHeader, &size, sizeof size);
  count(cost_of(size));
  return block;
}

void deallocate(void* block, std::size_t alignment) {
  if (block == nullptr) return;
  std::size_t size;
  std::memcpy(&size, static_cast<unsigned char*>(block) - kHeader, sizeof size);
  count(-cost_of(size));
  std::free(static_cast<unsigned char*>(block) - std::max(alignment, kHeader));
}

void* allocate_or_throw(std::size_t size, std::size_t alignment) {
  void* block = allocate(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

AllocationCount::AllocationCount() : start_(counts.held) { counts.peak = counts.held; }

std::ptrdiff_t AllocationCount::held() const { return counts.held - start_; }

std::ptrdiff_t AllocationCount::peak() const { return counts.peak - start_; }

}  // namespace okikae::test_only

using okikae::test_only::allocate;
using okikae::test_only::allocate_or_throw;
using okikae::test_only::deallocate;

void* operator new(std::size_t size) { return allocate_or_throw(size, 0); }
void* operator new[](std::size_t size) { return allocate_or_throw(size, 0); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* block) noexcept { deallocate(block, 0); }
void operator delete[](void* block) noexcept { deallocate(block, 0); }
void operator delete(void* block, std::size_t) noexcept { deallocate(block, 0); }
void operator delete[](void* block, std::size_t) noexcept { deallocate(block, 0); }
void operator delete(void* block, std::align_val_t alignment) noexcept {
  deallocate(block, static_cast<std::size_t>(alignment));
}
void operator delete[](void* block, std::align_val_t alignment) noexcept {
  deallocate(block, static_cast<std::size_t>(alignment));
}
void operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept {
  deallocate(block, static_cast<std::size_t>(alignment));
}
void operator delete[](void* block, std::size_t, std::align_val_t alignment) noexcept {
  deallocate(block, static_cast<std::size_t>(alignment));
}
