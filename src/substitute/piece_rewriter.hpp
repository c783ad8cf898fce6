// Applies a list of pairs to one piece after another.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/pair.hpp"
#include "substitute/pair_index.hpp"
#include "substitute/replace_all.hpp"

namespace okikae {

class PieceRewriter {
 public:
  // `sample` is text like the pieces to come; it only steers speed, never the result.
  explicit PieceRewriter(std::vector<Pair> pairs, std::string_view sample = {});

  // `piece` after every pair in list order, each acting on what the ones before it left;
  // nullopt when a pair's result would be longer than `limit` bytes. The view is `piece`
  // itself when nothing matched, else valid until the next call.
  std::optional<std::string_view> rewrite(std::string_view piece,
                                          std::size_t limit = kMaxRewrittenPiece);

  // Memory, counted high, that holding `pair` adds to a rewriter given `held_before` pairs
  // before it: the pair, its strings' heap blocks and its index entries, and with the first
  // pair the index's fixed tables. What a reader may spend on pairs is a sum of these.
  static std::size_t held_bytes(const Pair& pair, std::size_t held_before);

 private:
  // Where the last pair put its replacement texts, while there are few enough to list.
  struct Changes final : ReplacementObserver {
    static constexpr std::size_t kMaxTracked = 4096;
    void replaced_at(std::size_t position) override;
    std::vector<std::size_t> positions;  // at most kMaxTracked, ascending
    bool overflowed = false;             // more were made than listed
  };

  std::vector<Pair> pairs_;   // in reference-file order
  PairIndex index_;           // which of pairs_ could occur in a piece
  std::string front_, back_;  // alternate homes of a piece being rewritten
  Changes changes_;
};

}  // namespace okikae
