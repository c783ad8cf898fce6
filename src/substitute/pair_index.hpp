// Tells, for a piece of text, which pairs could occur in it, so that a pair whose search
// text cannot occur costs nothing. Every pair is filed under one key, a run of bytes of its
// search text: the byte of a 1-byte search text, 2 bytes of a 2- or 3-byte one, 4 bytes of a
// longer one, chosen where they are rarest in a sample of the text. Scanning a text for keys
// queues the pairs filed under the keys it holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/pair.hpp"

namespace okikae {

class PairIndex {
 public:
  // Files every pair of `pairs` that can change a text: not those with an empty search
  // text, nor those whose replacement equals their search text. `sample` only steers which
  // bytes become the keys.
  PairIndex(const std::vector<Pair>& pairs, std::string_view sample);

  // True when no pair is filed: nothing can change a text.
  bool empty() const { return groups_.empty(); }

  // Starts a new piece: no key seen, nothing queued.
  void begin_piece();

  // Queues each pair numbered `first` or later that is filed under a key occurring in
  // `text` and not met before in this piece. Later pairs under a key met before were
  // queued when it was first met, so a text can be scanned again after every change.
  void scan(std::string_view text, std::size_t first);

  // As `scan`, for the keys of `text` that overlap the bytes [at, at + length), or that
  // span position `at` when `length` is 0: the keys a change there can have brought in.
  void scan_around(std::string_view text, std::size_t at, std::size_t length, std::size_t first);

  // The lowest-numbered queued pair, taken off the queue; nullopt when none is queued.
  std::optional<std::size_t> next();

 private:
  static constexpr std::size_t kWidths = 3;            // keys of 1, 2 and 4 bytes
  static constexpr std::size_t kFilterBits = 1 << 16;  // slots per key width

  struct KeyGroup {
    std::uint32_t key;    // the key's bytes, loaded as by `scan`
    std::uint32_t first;  // its pairs are pair_ids_[first, first + count), ascending
    std::uint32_t count;
    std::uint32_t seen = 0;  // equals generation_ once met in the current piece
  };

  struct KeyTable {
    std::vector<std::uint64_t> filter;  // bit per slot: some key of this width hashes there
    std::vector<std::uint32_t> lookup;  // group index + 1 (0 empty), by key or by key hash
    std::size_t mask = 0;               // lookup.size() - 1
    bool empty = true;                  // no pair is filed under this width
  };

  template <std::size_t Width>
  void scan_width(std::string_view text, std::size_t first);
  template <std::size_t Width>
  void scan_window(std::string_view text, std::size_t at, std::size_t length, std::size_t first);
  void meet(std::size_t width_index, std::uint32_t key, std::size_t first);

  std::array<KeyTable, kWidths> tables_;
  std::vector<KeyGroup> groups_;
  std::vector<std::uint32_t> pair_ids_;  // pair numbers, grouped by key
  std::vector<std::uint32_t> queued_;    // per pair: equals generation_ once queued this piece
  std::vector<std::uint32_t> queue_;     // min-heap of queued pair numbers
  std::uint32_t generation_ = 0;         // counts pieces; never 0 once a piece has begun
};

}  // namespace okikae
