#include "common/text_writer.hpp"

#include <algorithm>
#include <cstring>

namespace okikae {

TextWriter::TextWriter(ByteSink& sink, std::size_t buffer_size)
    : sink_(sink), buffer_(buffer_size) {}

void TextWriter::append(std::string_view bytes) {
  const std::size_t size = buffer_.size();
  while (!bytes.empty() && !failed_) {
    if (used_ == 0 && bytes.size() >= size) {
      // Whole buffers' worth go out directly, as they would through the buffer.
      const std::size_t whole = bytes.size() - bytes.size() % size;
      failed_ = !sink_.write(bytes.substr(0, whole));
      bytes.remove_prefix(whole);
      continue;
    }
    const std::size_t taken = std::min(size - used_, bytes.size());
    std::memcpy(buffer_.data() + used_, bytes.data(), taken);
    used_ += taken;
    bytes.remove_prefix(taken);
    if (used_ == size) flush();
  }
}

void TextWriter::write_line(std::string_view text, bool newline) {
  append(text);
  if (newline) append("\r\n");
}

void TextWriter::write_text(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t newline = bytes.find(kNewline, at);
    if (newline == std::string_view::npos) {
      write_line(bytes.substr(at), false);
      break;
    }
    write_line(bytes.substr(at, newline - at), true);
    at = newline + 1;
  }
}

void TextWriter::write_raw_text(std::string_view raw, bool after_cr) {
  std::size_t start = 0;  // first byte not yet written
  for (std::size_t at = raw.find(kNewline); at != std::string_view::npos;
       at = raw.find(kNewline, at + 1)) {
    const bool has_cr = at == 0 ? after_cr : raw[at - 1] == kCarriageReturn;
    if (has_cr) continue;
    append(raw.substr(start, at - start));
    append("\r");
    start = at;
  }
  append(raw.substr(start));
}

bool TextWriter::flush() {
  if (!failed_ && used_ > 0) failed_ = !sink_.write(std::string_view(buffer_.data(), used_));
  used_ = 0;
  return !failed_;
}

}  // namespace okikae
