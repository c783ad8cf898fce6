// A fixed block of bytes left uninitialised, so that memory is touched only as it is used.
#pragma once

#include <cstddef>
#include <memory>

namespace okikae {

class ByteBlock {
 public:
  explicit ByteBlock(std::size_t size)
      : data_(std::make_unique_for_overwrite<char[]>(size)), size_(size) {}

  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> data_;  // size_ bytes
  std::size_t size_;
};

}  // namespace okikae
