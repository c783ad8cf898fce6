// Consecutive pieces of the input, read together and kept until they are written: what a
// batch is rewritten from, and rewritten from again when memory ran out the first time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_reader.hpp"

namespace okikae {

// Rewritten texts a batch keeps, as a multiple of its input: past that, a batch of held pairs
// leaves its later pieces to be rewritten and written one at a time, and a batch of streamed
// pairs puts them off to the next batch, so that pieces that grew much are not all held at once.
inline constexpr std::size_t kKeptPerInputByte = 4;

class BatchInput {
 public:
  // Adds `piece`, already read, after the pieces held.
  void add(const TextLine& piece);

  // Reads pieces from `input` after those held until about `bytes` are held or the input
  // ends. When memory runs out it throws with every piece read so far held: the room for a
  // piece is made before it is read, so none is lost. Whole lines are taken raw, as one
  // block, where they can be; `size` and `piece` cut them into pieces, so that the thread
  // that reads does not have to.
  void fill(TextReader& input, std::size_t bytes);

  // Forgets every piece.
  void clear();
  // Forgets the first `count` pieces.
  void drop(std::size_t count);

  // The pieces held.
  std::size_t size() {
    split();
    return pieces_.size();
  }
  bool empty() const { return bytes_.empty() && pieces_.empty(); }
  // The bytes of the pieces held.
  std::size_t bytes() const { return bytes_.size(); }

  // Piece `i`'s text (valid until pieces are added or dropped), and whether a newline ended it.
  std::string_view text(std::size_t i) const {
    return std::string_view(bytes_).substr(pieces_[i].at, pieces_[i].length);
  }
  bool has_newline(std::size_t i) const { return pieces_[i].has_newline; }
  // The bytes of every piece held, one after another: each piece's text lies in them.
  std::string_view all() {
    split();
    return bytes_;
  }
  // The bytes of pieces [0, `count`).
  std::size_t bytes_before(std::size_t count) const {
    return count < pieces_.size() ? pieces_[count].at : bytes_.size();
  }

  // True once the input had no more pieces.
  bool reached_end() const { return reached_end_; }

 private:
  struct Piece {
    std::size_t at, length;  // its text in bytes_
    bool has_newline;
  };

  // Cuts the raw lines after the pieces into pieces, unless that was done.
  void split();

  std::string bytes_;          // the pieces' texts, one after another, then raw lines to split
  std::vector<Piece> pieces_;  // in input order
  std::size_t split_to_ = 0;   // bytes_ up to here is cut into pieces_; the rest is raw lines
  bool reached_end_ = false;
};

}  // namespace okikae
