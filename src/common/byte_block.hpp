// A fixed block of bytes left uninitialised, so that memory is touched only as it is used.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace okikae {

class ByteBlock {
 public:
  explicit ByteBlock(std::size_t size)
      : data_(static_cast<char*>(::operator new(size, kAlignment))), size_(size) {}

  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  // A block starts on a page: the system copies a read into it and a write out of it
  // faster than into or out of one 16 bytes past a page (prose-0, 64 MiB with no pair:
  // 0.6 to 0.9 ms less, about 4 % of the run).
  static constexpr std::align_val_t kAlignment{4096};
  struct Release {
    void operator()(char* bytes) const { ::operator delete(bytes, kAlignment); }
  };
  std::unique_ptr<char, Release> data_;  // size_ bytes, aligned to kAlignment
  std::size_t size_;
};

}  // namespace okikae
