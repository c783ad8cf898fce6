// Reads a text file as lines of bounded length: CR LF arrives as LF, the first Ctrl-Z
// ends the data. One large block is owned here; lines are handed out as views into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/byte_block.hpp"
#include "common/byte_io.hpp"
#include "common/limits.hpp"

namespace okikae {

// One line as delivered: its bytes before the newline byte, and whether one ended it.
struct TextLine {
  std::string_view text;  // never holds a newline byte; may hold zero bytes
  bool has_newline = false;
};

// The first line of `raw` as `TextReader::read_line` delivers it with lines of `capacity`
// bytes, where `raw` holds every raw byte from here to the end of the data or at least
// `capacity` + 1 of them (what `read_whole_lines` gives, and any rest of it, does), and is
// not empty; `taken` is set to the raw bytes the line spans.
TextLine split_line(std::string_view raw, std::size_t capacity, std::size_t& taken);

class TextReader {
 public:
  // `block_size` is how many bytes are asked of `source` at once; it must exceed twice
  // the largest capacity ever passed to `read_line`, which refuses any larger capacity.
  explicit TextReader(ByteSource& source, std::size_t block_size = kReadBlock);

  // The next line of at most `capacity` delivered bytes (a line end counts one byte),
  // ending after the first newline byte; nullopt at the end of the data, which a failed
  // read also is (every byte read before it is still delivered). The view stays valid
  // until the next call. Throws std::invalid_argument, reading nothing, when twice
  // `capacity` is not less than the block size.
  [[nodiscard]] std::optional<TextLine> read_line(std::size_t capacity);

  // The raw bytes of the file from where reading stands, in blocks of at most `most` bytes
  // (at least 1), up to the end of the data: line ends not folded, a Ctrl-Z still ending
  // the data; nullopt at the end. A block holds `most` bytes, or the block size when less,
  // whenever the source gives them, so that a writer asking for what fills its buffer gets
  // it. Valid until the next call.
  std::optional<std::string_view> read_raw(std::size_t most);

  // The raw bytes from where reading stands through the last newline byte among the next
  // `most` (at most the block size), or through the end of the data when it ends among
  // them; nullopt at the end of the data, or when no newline byte stands among them and the
  // data goes on. `split_line` cuts it into the lines `read_line` would deliver from here.
  // Valid until the next call.
  std::optional<std::string_view> read_whole_lines(std::size_t most);

  // The raw bytes read ahead and not yet delivered, line ends unfolded: a sample of what
  // is coming. Valid until the next call.
  std::string_view read_ahead() const {
    return std::string_view(block_.data() + begin_, end_ - begin_);
  }

  // True once reading the source failed; the end reported after it is no true end.
  bool failed() const { return failed_; }

  // Offset in the source of the first raw byte not yet delivered. A read from there gives
  // what the following reads would: no line end is split and no Ctrl-Z lies before it.
  std::uint64_t position() const { return block_start_ + begin_; }

  // Goes to `offset`, a position() told before, and clears the end and failure states;
  // false when the source cannot go there.
  bool seek(std::uint64_t offset);

  // Whether seek can work on the source; what reading delivers stays as it was.
  bool can_seek();

  // The size and time of change of the source now, when it has them.
  std::optional<FileVersion> source_version() const { return source_.version(); }

  // Goes back to the first byte, as seek(0).
  bool rewind() { return seek(0); }

 private:
  // Reads until at least `wanted` unread bytes are held or no more will come.
  void fill(std::size_t wanted);

  ByteSource& source_;
  // Storage, starting on a page, where the system copies a read fastest (prose-0, 64 MiB
  // with no pair: about 1 ms less, 5 % of the run); the unread raw bytes are [begin_, end_).
  ByteBlock block_;
  std::uint64_t block_start_ = 0;  // offset in the source of block_'s first byte
  std::size_t begin_ = 0;          // first unread raw byte
  std::size_t end_ = 0;            // one past the last raw byte held; never past a Ctrl-Z
  bool exhausted_ = false;         // the source has nothing more to give: end, Ctrl-Z or failure
  bool failed_ = false;            // a read of the source failed
};

}  // namespace okikae
