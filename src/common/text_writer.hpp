// Writes a text file through one large buffer: every newline byte goes out as CR LF,
// every other byte as it is, nothing is added at the end.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/byte_block.hpp"
#include "common/byte_io.hpp"
#include "common/limits.hpp"

namespace okikae {

class TextWriter {
 public:
  explicit TextWriter(ByteSink& sink, std::size_t buffer_size = kWriteBlock);

  // Writes `text`, which holds no newline byte, and a line end when `newline`.
  void write_line(std::string_view text, bool newline);

  // Writes `bytes`, each newline byte among them as CR LF.
  void write_text(std::string_view bytes);

  // Hands everything buffered to the sink; false once any write has failed.
  bool flush();

  // True once the sink refused a write; later output is dropped.
  bool failed() const { return failed_; }

 private:
  void append(std::string_view bytes);

  ByteSink& sink_;
  ByteBlock buffer_;      // storage; [0, used_) waits to be written
  std::size_t used_ = 0;  // bytes buffered, never more than buffer_.size()
  bool failed_ = false;   // the sink refused a write
};

}  // namespace okikae
