// Writes a text file through one large buffer: every newline byte goes out as CR LF,
// every other byte as it is, nothing is added at the end.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/byte_block.hpp"
#include "common/byte_io.hpp"
#include "common/limits.hpp"

namespace okikae {

// How raw text is searched for newlines that no carriage return precedes: 32 bytes a load
// with AVX2 (where the processor has it), or 16 with SSE2; chosen, or forced by tests.
enum class NewlineSearch { kChoose, kWide, kNarrow };

// Bytes reach the sink in whole buffers, so where writes fall depends only on the bytes
// written, never on how they were handed in.
class TextWriter {
 public:
  explicit TextWriter(ByteSink& sink, std::size_t buffer_size = kWriteBlock,
                      NewlineSearch search = NewlineSearch::kChoose);

  // Whether raw text is searched 32 bytes a load: kWide asked for, or chosen, on a
  // processor with AVX2.
  bool searches_wide() const { return wide_; }

  // Writes `text`, which holds no newline byte, and a line end when `newline`.
  void write_line(std::string_view text, bool newline);

  // Writes `bytes` as they are: text already in its written form.
  void write_as_is(std::string_view bytes) { append(bytes); }

  // Writes `bytes`, each newline byte among them as CR LF.
  void write_text(std::string_view bytes);

  // Writes bytes read raw from a text file as reading them line by line and writing the
  // lines would: a newline byte that no carriage return precedes gains one. `after_cr`
  // tells whether the raw byte before `raw` was a carriage return.
  void write_raw_text(std::string_view raw, bool after_cr);

  // Bytes that fill the buffer: text of that many, then of whole buffers, written with no
  // newline byte to gain a carriage return, reaches the sink with no copy of its own.
  std::size_t room() const { return buffer_.size() - used_; }

  // Hands everything buffered to the sink; false once any write has failed.
  bool flush();

  // True once the sink refused a write; later output is dropped.
  bool failed() const { return failed_; }

 private:
  void append(std::string_view bytes);

  ByteSink& sink_;
  // Storage, where the allocator places it: started on a page, the copies of rewritten
  // pieces into it made prose-300 a fifth slower; [0, used_) waits to be written.
  ByteBlock buffer_;
  std::size_t used_ = 0;  // bytes buffered, never more than buffer_.size()
  bool failed_ = false;   // the sink refused a write
  bool wide_;             // raw text searched with AVX2
};

}  // namespace okikae
