// Tells, for a piece of text, which pairs occur in it, so that a pair whose search text does
// not occur costs nothing. Every pair is filed under one key, a run of bytes of its search
// text: the byte of a 1-byte search text, 2 bytes of a 2- or 3-byte one, 4 bytes of a longer
// one, chosen where they are rarest in a sample of the text and fewest other search texts
// share them (a key a piece holds has every pair filed under it checked). Scanning a text for
// keys finds the pairs filed under each key it holds and queues those whose whole search text
// stands around the key. Where keys are sparse in the sample, a vector prefilter
// (key_prefilter.hpp) first finds in one sweep the places where any key can start, and only
// those are probed, for only the widths of the keys that can start there: the pairs queued
// are the same. The index itself never changes once built, so several threads can scan with
// it, each with a `Scan` of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/limits.hpp"
#include "common/pair_list.hpp"
#include "substitute/key_filters.hpp"
#include "substitute/key_prefilter.hpp"
#include "substitute/key_width.hpp"
#include "substitute/mark_set.hpp"
#include "substitute/pair_queue.hpp"

namespace okikae {

class PairIndex {
 public:
  // Files every pair of `pairs` whose search text is not empty (an empty one is never
  // queued), numbered from 0 in list order.
  // `sample` only steers which bytes become the keys and, with `prefilter` kChoose, whether
  // full scans go through the prefilter; another `prefilter` forces it off or to one form.
  // `pairs` must outlive the index.
  // `filters` forces the form of the filter sweep where there is no prefilter.
  PairIndex(const PairList& pairs, std::string_view sample,
            Prefilter prefilter = Prefilter::kChoose, FilterForm filters = FilterForm::kChoose);
  PairIndex(const PairList&& pairs, std::string_view sample, Prefilter prefilter,
            FilterForm filters) = delete;

  // Key bytes looked at per text byte by a scan around a change: how many key widths are in use.
  std::size_t widths_in_use() const;

  // Steps a byte of a full scan (`Scan::scan`): every byte probed for each key width, or the
  // prefilter's sweep and the probes at its candidates, as many as the sample had.
  double full_scan_steps() const { return full_scan_steps_; }

  // The form of the prefilter full scans go through, or kOff.
  Prefilter prefilter() const { return prefilter_ ? prefilter_->form() : Prefilter::kOff; }

  // The filter tables, viewed for the sweep.
  KeyFilters filters() const;

  // Bytes around a change that `Scan::scan_around` looks at besides it, at most.
  std::size_t reach() const;

  // The places of `stream`, pieces one after another, where a key can start, ascending, into
  // `places` (emptied first), at most `most` of them; returns how far they cover: every such
  // place below it is listed (places as key_filters.hpp packs them). The places within a
  // piece are those a full scan of the piece alone would probe (`Scan::scan`), with some more
  // where a key runs on past its end. `stream` is at most kMostPlacedBytes.
  std::size_t survey(std::string_view stream, std::vector<std::uint32_t>& places,
                     std::size_t most) const;

  // The state of scanning one piece after another; one per thread.
  class Scan {
   public:
    Scan(const PairIndex& index, std::size_t pair_count);

    // Starts a new piece: no key seen, nothing queued, no work counted.
    void begin_piece();

    // Queues each pair numbered `from_pair` or later whose search text occurs in `text`
    // (found where its key stands); `from_pair` is past every pair taken (pair_queue.hpp).
    void scan(std::string_view text, std::uint32_t from_pair);

    // As `scan(text, from_pair)`, where `text` starts `offset` bytes into a stream surveyed
    // into `places`, and `places` are those of the survey that lie within it.
    void scan_places(std::string_view text, std::span<const std::uint32_t> places,
                     std::size_t offset, std::uint32_t from_pair);

    // As `scan`, for the search texts that overlap the bytes [at, at + length) of `text`, or
    // span position `at` when `length` is 0: the occurrences a change there can have made.
    void scan_around(std::string_view text, std::size_t at, std::size_t length,
                     std::uint32_t from_pair);

    // The lowest-numbered queued pair, taken off the queue; nullopt when none is queued.
    std::optional<std::uint32_t> next() { return queue_.take(); }
    // The lowest-numbered queued pair, left on the queue; nullopt when none is queued.
    std::optional<std::uint32_t> peek() const { return queue_.peek(); }
    // The last pair taken in this piece, plus one: no scan may start below it.
    std::uint32_t floor() const { return queue_.floor(); }

    // Steps taken in this piece: text bytes looked at, table entries probed, pairs checked.
    std::size_t work() const { return work_; }

   private:
    // Queues what the keys starting at the prefilter's candidate places in `text` name.
    void scan_candidates(std::string_view text, std::uint32_t from_pair);
    // Queues what the key of `Width` bytes at `at` in `text`, if it fits, names.
    template <std::size_t Width>
    void probe_at(std::string_view text, std::size_t at, std::uint32_t from_pair);
    // Queues what the keys of `Width` bytes starting in [begin, end - Width] name.
    template <std::size_t Width>
    void scan_width(std::string_view text, std::size_t begin, std::size_t end,
                    std::uint32_t from_pair);
    template <std::size_t Width>
    void scan_window(std::string_view text, std::size_t at, std::size_t length,
                     std::uint32_t from_pair);
    // Queues the pairs filed under `key`, found at `at` in `text`, whose search texts stand
    // there in whole.
    template <std::size_t Width>
    void queue_pairs_at(std::uint32_t key, std::string_view text, std::size_t at,
                        std::uint32_t from_pair);

    const PairIndex& index_;
    PairQueue queue_;       // pairs queued and not yet taken in this piece
    std::size_t work_ = 0;  // steps taken in this piece
  };

  // Bounds of the 4-byte key table's filter, in bits of a hash: at least 2^16 bits, at most
  // 2^24 (2 MiB). Between them it has the next power of two at or above 8 bits per pair
  // filed under a 4-byte key, so that most probes of absent keys miss it.
  static constexpr unsigned kLeastWideFilterBits = 16;
  static constexpr unsigned kMostWideFilterBits = 24;
  // A slot of 4-byte keys covers 2^3 filter bits: about one key a slot at the most
  // (8 MiB of offsets at the cap, past two million keys a slot holds more, found by halving).
  static constexpr unsigned kFilterBitsPerSlotBits = 3;
  // Bits of the hash by which the list's 4-byte windows are counted while the index is
  // built, at most: a byte a count.
  static constexpr unsigned kMostSharedHashBits = 20;

  // The filter bits of the 4-byte key table for `wide_pairs` pairs filed under 4-byte keys.
  static unsigned wide_filter_bits(std::size_t wide_pairs);

  // Bytes an index of `pairs` pairs, `wide_pairs` of them with search texts of 4 bytes or
  // more, takes at most, at its largest while built, in heap blocks: per pair its filed key
  // (while built), its number in its postings and where its key stands; per pair filed under
  // a 4-byte key its own postings and its share of the 4-byte key table past its smallest
  // (under 16 filter bits and 2 slot offsets); the postings of the 1- and 2-byte keys, one
  // per key; once, the tables of 1- and 2-byte keys and the smallest of 4-byte ones, the
  // sample's and the list's window counts (while built), the keys handed to the prefilter
  // and its copy of them.
  static std::size_t bytes_for(std::size_t pairs, std::size_t wide_pairs);

 private:
  // A pair and the key it is filed under.
  // 12 bytes, one per pair while the index is built.
  struct Filed {
    std::uint32_t width_index : 2;  // key_width::index_of the key's width
    std::uint32_t slot : 22;        // 4 bytes: the key's slot (at most 21 bits); 1 and 2
                                    // bytes: the key
    std::uint32_t key_at : 8;       // where the key stands in the search text
    std::uint32_t key;
    std::uint32_t pair;
  };

  // Every pair filed under its key, in table order: by width, slot, key, pair; the slot of a
  // 4-byte key is taken from a hash of `*wide_bits` bits, set here from how many there are.
  static std::vector<Filed> file_pairs(const PairList& pairs, std::string_view sample,
                                       unsigned* wide_bits);

  // The pairs filed under one key: pair_ids_[begin, begin + count), ascending.
  struct Postings {
    std::uint32_t key;
    std::uint32_t begin;
    std::uint32_t count;
  };

  // Where the postings of one key width are found. Keys of 1 and 2 bytes are their own filter
  // bit and index `direct`. 4-byte keys are hashed to `filter_bits` bits, sized to how many
  // there are; the top bits of that hash are the slot, and the postings of a slot are
  // postings_[first_wide_ + slot_start[slot], first_wide_ + slot_start[slot + 1]), by key, so
  // however many keys share a slot a lookup takes a binary search, never a long probe run.
  struct KeyTable {
    std::vector<std::uint64_t> filter;      // bit per hash value: some key hashes there
    std::vector<std::uint32_t> direct;      // 1 and 2 bytes: postings index + 1 by key, 0 none
    std::vector<std::uint32_t> slot_start;  // 4 bytes: one offset per slot, + 1
    unsigned filter_bits = 16;              // log2 of the filter's bits
    bool empty = true;                      // no pair is filed under this width
  };

  // Opens the postings of `filed`'s key and enters it in its width's tables.
  void add_postings(const Filed& filed);

  // The postings filed under `key` of the given width, or nullptr; adds the probes to `work`.
  template <std::size_t Width>
  const Postings* find_postings(std::uint32_t key, std::size_t& work) const;

  std::array<KeyTable, key_width::kCount> tables_;  // by key_width::index_of
  std::vector<Postings> postings_;
  std::uint32_t first_wide_ = 0;         // postings of 4-byte keys: from here, by slot then key
  std::vector<std::uint32_t> pair_ids_;  // pair numbers, grouped by key
  std::vector<std::uint8_t> key_at_;     // by pair_ids_ entry: where the key stands in its text
  const PairList* pairs_;                // the pairs filed, to check a text where its key stands

  // How far from a change the keys of one width that name a text over it can start.
  struct Reach {
    std::size_t before = 0;  // before it: a text's bytes from its key on, less one, at most
    std::size_t after = 0;   // past its last byte: a text's bytes before its key, at most
  };
  std::array<Reach, key_width::kCount> reach_{};

  // Chooses whether full scans go through a prefilter of `keys`, and in which form.
  void choose_prefilter(std::span<const KeyPrefilter::Key> keys, std::string_view sample,
                        Prefilter prefilter);

  std::optional<KeyPrefilter> prefilter_;  // absent: full scans probe every byte
  FilterSweep sweep_ = nullptr;            // the survey's filter sweep, for the widths in use
  double full_scan_steps_ = 0;             // steps a byte of a full scan
  std::size_t sweep_work_sixteenths_ = 0;  // the prefilter's sweep over a byte, in sixteenths
                                           //   of a key-byte step
};

}  // namespace okikae
