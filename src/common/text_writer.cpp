#include "common/text_writer.hpp"

#include <cstring>

namespace okikae {

TextWriter::TextWriter(ByteSink& sink, std::size_t buffer_size)
    : sink_(sink), buffer_(buffer_size) {}

void TextWriter::append(std::string_view bytes) {
  if (failed_) return;
  if (bytes.size() > buffer_.size() - used_) {
    if (!flush()) return;
    if (bytes.size() >= buffer_.size()) {
      failed_ = !sink_.write(bytes);
      return;
    }
  }
  std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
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

bool TextWriter::flush() {
  if (!failed_ && used_ > 0) failed_ = !sink_.write(std::string_view(buffer_.data(), used_));
  used_ = 0;
  return !failed_;
}

}  // namespace okikae
