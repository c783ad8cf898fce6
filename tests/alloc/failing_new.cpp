// The global allocation functions replaced by ones that can be told to fail, for a build of
// the tool that the allocation-failure sweep runs. OKIKAE_FAIL_ALLOCATION=n makes the n-th
// allocation (counted from 1) fail, and with OKIKAE_FAIL_ONWARD=1 every one after it too;
// with OKIKAE_FAIL_IN_WORKERS=1 only the allocations of threads other than the main one are
// counted for it, so that memory runs out in a worker. OKIKAE_ALLOCATION_COUNT=path receives
// the number of allocations made, and then of those made by other threads, when the process
// exits normally, so that the sweep knows where to stop.
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

struct FailurePlan {
  FailurePlan() {
    if (const char* n = std::getenv("OKIKAE_FAIL_ALLOCATION"))
      fail_at = std::strtoull(n, nullptr, 10);
    if (const char* onward = std::getenv("OKIKAE_FAIL_ONWARD")) fail_onward = *onward == '1';
    if (const char* workers = std::getenv("OKIKAE_FAIL_IN_WORKERS")) in_workers = *workers == '1';
    count_file = std::getenv("OKIKAE_ALLOCATION_COUNT");
    std::atexit(write_count);
  }
  static void write_count();
  // Whether the allocation being made now must fail.
  bool fails_now() {
    std::uint64_t number = made.fetch_add(1) + 1;
    if (::gettid() != ::getpid()) {
      const std::uint64_t by_worker = made_by_workers.fetch_add(1) + 1;
      if (in_workers) number = by_worker;
    } else if (in_workers) {
      return false;
    }
    return fail_at != 0 && (number == fail_at || (fail_onward && number > fail_at));
  }

  std::uint64_t fail_at = 0;
  bool fail_onward = false;
  bool in_workers = false;
  const char* count_file = nullptr;
  std::atomic<std::uint64_t> made{0};
  std::atomic<std::uint64_t> made_by_workers{0};
};

// Made at the first allocation, whenever that is, and never ended, so that allocations
// made while the process ends are counted too.
FailurePlan& plan() {
  alignas(FailurePlan) static unsigned char storage[sizeof(FailurePlan)];
  static FailurePlan* const the_plan = ::new (storage) FailurePlan();
  return *the_plan;
}

void FailurePlan::write_count() {
  const FailurePlan& counted = plan();
  if (counted.count_file == nullptr) return;
  if (std::FILE* file = std::fopen(counted.count_file, "w")) {
    std::fprintf(file, "%llu %llu\n", static_cast<unsigned long long>(counted.made.load()),
                 static_cast<unsigned long long>(counted.made_by_workers.load()));
    std::fclose(file);
  }
}

void* allocate(std::size_t size, std::size_t alignment) {
  if (plan().fails_now()) return nullptr;
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* allocate_or_throw(std::size_t size, std::size_t alignment) {
  if (void* block = allocate(size, alignment)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate_or_throw(size, 0); }
void* operator new[](std::size_t size) { return allocate_or_throw(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) {
  return allocate_or_throw(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return allocate_or_throw(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
