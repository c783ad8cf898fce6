#include "common/text_reader.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace okikae {
namespace {

// Whether lines of `capacity` bytes fit a block of `block_size` bytes: twice the capacity
// is less than the block, so a refill always has room for more than a line.
constexpr bool fits(std::size_t capacity, std::size_t block_size) {
  return capacity < block_size / 2 + block_size % 2;
}

}  // namespace

TextReader::TextReader(ByteSource& source, std::size_t block_size)
    : source_(source), block_(block_size, BlockStart::kPage) {}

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

TextLine split_line(std::string_view raw, std::size_t capacity, std::size_t& taken) {
  // One raw byte more than the capacity decides a CR LF that ends a full line.
  const std::size_t held = raw.size();
  const std::size_t window = held < capacity + 1 ? held : capacity + 1;
  const auto* newline = static_cast<const char*>(std::memchr(raw.data(), kNewline, window));
  if (newline != nullptr) {
    const std::size_t at = static_cast<std::size_t>(newline - raw.data());
    const std::size_t length = (at > 0 && raw[at - 1] == kCarriageReturn) ? at - 1 : at;
    if (length + 1 <= capacity) {
      taken = at + 1;
      return TextLine{raw.substr(0, length), true};
    }
  }
  // No line end within reach: the line goes on in the next read.
  const std::size_t length = held < capacity ? held : capacity;
  taken = length;
  return TextLine{raw.substr(0, length), false};
}

std::optional<TextLine> TextReader::read_line(std::size_t capacity) {
  // A block that cannot hold the line would end the data early, silently.
  if (!fits(capacity, block_.size()))
    throw std::invalid_argument("a read block of " + std::to_string(block_.size()) +
                                " bytes cannot hold lines of " + std::to_string(capacity));
  fill(capacity + 1);
  if (begin_ == end_) return std::nullopt;
  std::size_t taken = 0;
  const TextLine line =
      split_line(std::string_view(block_.data() + begin_, end_ - begin_), capacity, taken);
  begin_ += taken;
  return line;
}

std::optional<std::string_view> TextReader::read_whole_lines(std::size_t most) {
  most = std::min(most, block_.size());
  fill(most);
  const std::size_t held = std::min(most, end_ - begin_);
  if (held == 0) return std::nullopt;
  const std::string_view raw(block_.data() + begin_, held);
  // Held short of `most` only where the data ends, and then all of it goes.
  std::size_t length = held;
  if (held == most && !(exhausted_ && end_ - begin_ == held)) {
    const std::size_t last = raw.rfind(kNewline);
    if (last == std::string_view::npos) return std::nullopt;
    length = last + 1;
  }
  begin_ += length;
  return raw.substr(0, length);
}

std::optional<std::string_view> TextReader::read_raw(std::size_t most) {
  most = std::max<std::size_t>(most, 1);
  fill(std::min(most, block_.size()));
  if (begin_ == end_) return std::nullopt;
  const std::string_view raw(block_.data() + begin_, std::min(most, end_ - begin_));
  begin_ += raw.size();
  return raw;
}

bool TextReader::can_seek() {
  // The source stands at the end of what was read into the block, unless a Ctrl-Z ended the
  // data, and then nothing more is read from it until a seek.
  return source_.seek(block_start_ + end_);
}

bool TextReader::seek(std::uint64_t offset) {
  begin_ = end_ = 0;
  block_start_ = offset;
  exhausted_ = false;
  failed_ = !source_.seek(offset);
  return !failed_;
}

}  // namespace okikae
