// In-memory byte sources and sinks for tests: data handed out in chunks of chosen sizes,
// a read failure at a chosen byte, a sink that keeps everything or refuses after a limit.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_io.hpp"

namespace okikae::test_support {

class MemorySource final : public ByteSource {
 public:
  // `chunks` are the sizes of successive reads (the last one repeats); `fail_at` is the
  // offset at which a read fails instead of delivering, npos for never.
  explicit MemorySource(std::string data, std::vector<std::size_t> chunks = {},
                        std::size_t fail_at = std::string::npos)
      : data_(std::move(data)), chunks_(std::move(chunks)), fail_at_(fail_at) {}

  std::ptrdiff_t read(char* buffer, std::size_t size) override {
    ++reads_;
    if (position_ >= fail_at_) return -1;
    std::size_t n = std::min(size, data_.size() - position_);
    if (!chunks_.empty()) n = std::min(n, chunks_[std::min(next_chunk_++, chunks_.size() - 1)]);
    if (fail_at_ != std::string::npos) n = std::min(n, fail_at_ - position_);
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }

  bool seek(std::uint64_t offset) override {
    if (offset > data_.size()) return false;
    position_ = static_cast<std::size_t>(offset);
    next_chunk_ = 0;
    ++seeks_;
    return true;
  }

  std::size_t reads() const { return reads_; }
  std::size_t seeks() const { return seeks_; }

 private:
  std::string data_;
  std::vector<std::size_t> chunks_;
  std::size_t fail_at_;
  std::size_t position_ = 0;
  std::size_t next_chunk_ = 0;
  std::size_t reads_ = 0;
  std::size_t seeks_ = 0;
};

class MemorySink final : public ByteSink {
 public:
  // Accepts at most `capacity` bytes in all; a write that would pass it fails.
  explicit MemorySink(std::size_t capacity = std::string::npos) : capacity_(capacity) {}

  bool write(std::string_view bytes) override {
    if (bytes.size() > capacity_ - data_.size()) return false;
    data_.append(bytes);
    return true;
  }

  const std::string& data() const { return data_; }

 private:
  std::size_t capacity_;
  std::string data_;
};

}  // namespace okikae::test_support
