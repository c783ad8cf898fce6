#include "common/text_reader.hpp"

#include <cstring>

namespace okikae {

TextReader::TextReader(ByteSource& source, std::size_t block_size)
    : source_(source), block_(block_size) {}

void TextReader::fill(std::size_t wanted) {
  if (end_ - begin_ >= wanted || exhausted_) return;
  if (begin_ > 0) {
    std::memmove(block_.data(), block_.data() + begin_, end_ - begin_);
    block_start_ += begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  while (end_ < wanted && !exhausted_) {
    const std::ptrdiff_t got = source_.read(block_.data() + end_, block_.size() - end_);
    if (got <= 0) {
      failed_ = got < 0;
      exhausted_ = true;
      break;
    }
    const char* fresh = block_.data() + end_;
    const auto* mark = static_cast<const char*>(std::memchr(fresh, kEndOfFileMark, got));
    if (mark != nullptr) {
      end_ += static_cast<std::size_t>(mark - fresh);
      exhausted_ = true;
      break;
    }
    end_ += static_cast<std::size_t>(got);
  }
}

std::optional<TextLine> TextReader::read_line(std::size_t capacity) {
  // One raw byte more than the capacity decides a CR LF that ends a full line.
  fill(capacity + 1);
  const std::size_t held = end_ - begin_;
  if (held == 0) return std::nullopt;

  const char* raw = block_.data() + begin_;
  const std::size_t window = held < capacity + 1 ? held : capacity + 1;
  const auto* newline = static_cast<const char*>(std::memchr(raw, kNewline, window));
  if (newline != nullptr) {
    const std::size_t at = static_cast<std::size_t>(newline - raw);
    const std::size_t length = (at > 0 && raw[at - 1] == kCarriageReturn) ? at - 1 : at;
    if (length + 1 <= capacity) {
      begin_ += at + 1;
      return TextLine{std::string_view(raw, length), true};
    }
  }
  // No line end within reach: the line goes on in the next read.
  const std::size_t length = held < capacity ? held : capacity;
  begin_ += length;
  return TextLine{std::string_view(raw, length), false};
}

bool TextReader::seek(std::uint64_t offset) {
  begin_ = end_ = 0;
  block_start_ = offset;
  exhausted_ = false;
  failed_ = !source_.seek(offset);
  return !failed_;
}

}  // namespace okikae
