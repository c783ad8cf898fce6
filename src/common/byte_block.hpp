// A fixed block of bytes left uninitialised, so that memory is touched only as it is used.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace okikae {

// Where a block starts: as the allocator places it, or on a page.
enum class BlockStart { kAnywhere, kPage };

class ByteBlock {
 public:
  explicit ByteBlock(std::size_t size, BlockStart start = BlockStart::kAnywhere)
      : data_(allocate(size, start), Release{alignment(start)}), size_(size) {}

  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  static constexpr std::align_val_t alignment(BlockStart start) {
    return start == BlockStart::kPage ? std::align_val_t{4096}
                                      : std::align_val_t{__STDCPP_DEFAULT_NEW_ALIGNMENT__};
  }
  static char* allocate(std::size_t size, BlockStart start) {
    return static_cast<char*>(::operator new(size, alignment(start)));
  }
  struct Release {
    std::align_val_t alignment;
    void operator()(char* bytes) const { ::operator delete(bytes, alignment); }
  };
  std::unique_ptr<char, Release> data_;  // size_ bytes, aligned as asked
  std::size_t size_;
};

}  // namespace okikae
