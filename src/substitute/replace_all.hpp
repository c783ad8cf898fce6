// Replacing every occurrence of one search text in a piece.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/limits.hpp"
#include "substitute/find_substring.hpp"

namespace okikae {

enum class ReplaceResult {
  kUnchanged,  // `search` is empty, absent or equal to `replacement`; `out` untouched
  kReplaced,   // `out` holds the rewritten piece
  kTooLong,    // the result would be longer than the limit; `out` untouched
};

// Told where each replacement text was put in the output, and its length, in increasing order.
class ReplacementObserver {
 public:
  virtual void replaced_at(std::size_t position, std::size_t length) = 0;

 protected:
  ~ReplacementObserver() = default;
};

// Frees `buffer` when it holds more than a megabyte, so that a rewriting buffer one runaway
// piece made large does not keep its memory for the rest of the run.
void give_back_if_large(std::string& buffer);

// Writes to `out` the `piece` with each occurrence of `search` replaced by `replacement`:
// leftmost first, never overlapping, never searching bytes it inserted. Linear in the piece
// plus what it writes; `out` must not share storage with `piece`. `observer`, when given,
// hears of every replacement made; `by` only steers how `search` is looked for.
[[nodiscard]] ReplaceResult replace_all(std::string_view piece, std::string_view search,
                                        std::string_view replacement, std::string& out,
                                        std::size_t limit = kMaxRewrittenPiece,
                                        ReplacementObserver* observer = nullptr,
                                        FindBy by = FindBy::kLastByte);

// As replace_all with a `replacement` as long as `search`, written over the occurrences in
// `text` itself: the bytes after an occurrence are still the piece's own when searched, so the
// result is the same, without a copy of the text. kTooLong never happens.
[[nodiscard]] ReplaceResult replace_in_place(std::string& text, std::string_view search,
                                             std::string_view replacement,
                                             ReplacementObserver* observer = nullptr,
                                             FindBy by = FindBy::kLastByte);

}  // namespace okikae
