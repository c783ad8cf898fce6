#include "batch/batch_input.hpp"

#include "common/limits.hpp"

namespace okikae {

void BatchInput::add(const TextLine& piece) {
  split();
  bytes_.reserve(bytes_.size() + kPieceCapacity);  // grows by doubling
  if (pieces_.size() == pieces_.capacity()) pieces_.reserve(2 * pieces_.size() + 16);
  pieces_.push_back({bytes_.size(), piece.text.size(), piece.has_newline});
  bytes_.append(piece.text);
  split_to_ = bytes_.size();
}

void BatchInput::fill(TextReader& input, std::size_t bytes) {
  if (reached_end_) return;
  // Whole lines in raw blocks, read into room made for them first. A line longer than
  // what is left to read is read piece by piece below.
  bytes_.reserve(bytes);
  while (bytes_.size() < bytes) {
    const auto lines = input.read_whole_lines(bytes - bytes_.size());
    if (!lines) {
      reached_end_ = input.read_ahead().empty();
      break;
    }
    bytes_.append(*lines);
  }
  if (split_to_ < bytes_.size() || reached_end_) return;
  while (bytes_.size() < bytes) {
    bytes_.reserve(bytes_.size() + kPieceCapacity);
    if (pieces_.size() == pieces_.capacity()) pieces_.reserve(2 * pieces_.size() + 16);
    const auto piece = input.read_line(kPieceCapacity);
    if (!piece) {
      reached_end_ = true;
      return;
    }
    pieces_.push_back({bytes_.size(), piece->text.size(), piece->has_newline});
    bytes_.append(piece->text);
    split_to_ = bytes_.size();
  }
}

void BatchInput::split() {
  if (split_to_ == bytes_.size()) return;
  // A piece is added whole or not at all, so that a split stopped by memory running out
  // goes on where it stopped.
  std::size_t taken = 0;
  while (split_to_ < bytes_.size()) {
    const TextLine line =
        split_line(std::string_view(bytes_).substr(split_to_), kPieceCapacity, taken);
    pieces_.push_back({split_to_, line.text.size(), line.has_newline});
    split_to_ += taken;
  }
}

void BatchInput::clear() {
  bytes_.clear();
  pieces_.clear();
  split_to_ = 0;
}

void BatchInput::drop(std::size_t count) {
  split();
  if (count >= pieces_.size()) return clear();
  const std::size_t from = pieces_[count].at;
  bytes_.erase(0, from);
  pieces_.erase(pieces_.begin(), pieces_.begin() + static_cast<std::ptrdiff_t>(count));
  for (Piece& piece : pieces_) piece.at -= from;
  split_to_ -= from;
}

}  // namespace okikae
