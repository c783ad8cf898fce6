// Applies a unit of pairs that cannot interact (see units.hpp) in one pass.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/limits.hpp"
#include "common/pair_list.hpp"
#include "substitute/engine_costs.hpp"
#include "substitute/replace_all.hpp"

namespace okikae {

class UnitReplacer {
 public:
  // `members` (non-empty search texts, at most 65535 pairs, none able to interact with a
  // later one) must outlive the replacer.
  explicit UnitReplacer(PairSpan members);

  // As applying `replace_all` with each member in turn, the limit checked after each: every
  // occurrence of every member's search text in `piece` replaced, leftmost first, in one
  // pass. `out` must not share storage with `piece`.
  [[nodiscard]] ReplaceResult replace(std::string_view piece, std::string& out, std::size_t limit,
                                      ReplacementObserver* observer) const;

  // The most bytes of the table by first two bytes for each member of two bytes and more: a
  // unit whose first and second bytes span few values (a list of full-width letters begins
  // every text with 0x82, then 0x4F-0x9A) has one, so that a place is matched by one look-up,
  // not a probe for its prefix.
  static constexpr std::size_t kPairTableBytesPerMember = 16;
  // Bytes each member takes besides its share of the tables: where its texts are.
  static constexpr std::size_t kTextsBytesPerMember = 16;
  // Bytes of the table a unit of 1-byte texts whose replacements have at most 4 bytes writes
  // every byte through, with no branch on whether it matched.
  static constexpr std::size_t kByteOutputBytes = 256 * sizeof(std::uint64_t);

  // Bytes a replacer of `members` members takes at most, itself and its heap blocks, when
  // its search texts are all of one byte (`one_byte`) or all longer: per member where its
  // texts are; with 1-byte texts the member of each byte and what each byte becomes; with
  // longer ones per member its place by prefix, its prefix run, its share of the slots of
  // the runs (kept at most a quarter full) and of the table by first two bytes; the smallest
  // slot table. What it takes only while built (the members sorted by prefix) is given back
  // before the next replacer is built.
  static constexpr std::size_t bytes_for(std::size_t members, bool one_byte) {
    const std::size_t own = sizeof(UnitReplacer) + members * sizeof(Texts) + kHeapBlockOverhead +
                            kLeastSlots * sizeof(std::uint16_t) + kHeapBlockOverhead;
    if (one_byte)
      return own + 256 * sizeof(std::uint16_t) + kByteOutputBytes + 2 * kHeapBlockOverhead;
    return own +
           members * (sizeof(std::uint16_t) + sizeof(PrefixRun) + 8 * sizeof(std::uint16_t) +
                      kPairTableBytesPerMember) +
           3 * kHeapBlockOverhead;
  }

 private:
  static constexpr std::uint16_t kNone = 0xFFFF;
  // Slots of the table of prefix runs, at the least.
  static constexpr std::size_t kLeastSlots = 16;
  // In pair_table_: search texts longer than two bytes begin there, found as without it.
  static constexpr std::uint16_t kLookFurther = 0xFFFE;
  // Bytes written past the result by a pass through byte_output_, which puts four at once.
  static constexpr std::size_t kByteOutputSlack = 3;
  // Bytes written past the result by a pass of 2-byte texts, which copies sixteen bytes
  // ahead of what it has put.
  static constexpr std::size_t kPairSlack = 16;
  // Room for growth made without counting, besides twice the piece's size (see too_long).
  static constexpr std::size_t kUncountedRoom = 4096;

  // Members whose search texts begin with the same two bytes: by_prefix_[begin, end).
  // Members number below kNone, so 16 bits hold any place in by_prefix_.
  struct PrefixRun {
    std::uint16_t prefix;
    std::uint16_t begin, end;
  };

  // Steps of the constructor: lengths and growth; the byte ranges next_match tests
  // sixteen places against; the tables match_at looks a place up in.
  void note_sizes(PairView member);
  void note_byte_ranges();
  void index_by_start();

  // The entry of pair_table_ for a place whose first and second bytes lie in their ranges.
  std::size_t pair_slot(unsigned char first, unsigned char second) const {
    return std::size_t{static_cast<unsigned char>(first - first_low_)} * pair_row_ +
           static_cast<unsigned char>(second - second_low_);
  }
  // Places passed over at once where no text starts (engine_costs::kClearRunBytes).
  static constexpr std::size_t kClearRun = engine_costs::kClearRunBytes;
  // The first place at or after `from`, in steps of kClearRun, that begins kClearRun places
  // of `bytes` (of `size`) one of which has both bytes in range, or that is too near the end
  // for kClearRun more: no search text starts before it.
  std::size_t clear_until(const unsigned char* bytes, std::size_t from, std::size_t size) const;
  // The member whose search text starts at `text[at]`, or kNone.
  std::uint16_t match_at(std::string_view text, std::size_t at) const;
  // The first place from `from` on where a member's search text starts, its member in
  // `member`; text.size() when there is none.
  std::size_t next_match(std::string_view text, std::size_t from, std::uint16_t& member) const;
  // Puts `member`'s replacement at `put` and tells `observer`, if any, where it stands in
  // the output that starts at `begin`; the place after it.
  char* put_replacement(std::uint16_t member, char* put, const char* begin,
                        ReplacementObserver* observer) const;
  // The pass of a unit of 1-byte search texts from `at`, the first match, on: a byte map.
  void replace_bytes(std::string_view piece, std::size_t at, char* put,
                     ReplacementObserver* observer, std::string& out) const;
  // The pass of a unit of 2-byte search texts with a table by first two bytes from `at`,
  // the first match, on: a look-up at every place where a text can start.
  void replace_pairs_of_bytes(std::string_view piece, std::size_t at, char* put,
                              ReplacementObserver* observer, std::string& out) const;
  // Whether some pass could outgrow `limit`, counted before anything is written from `first`,
  // the first match (of `first_member`), on; the exact size of the result otherwise, or an
  // upper bound when counting was not needed (the bound within the limit and at most three
  // times the piece's size and 4 KiB).
  bool too_long(std::string_view piece, std::size_t first, std::uint16_t first_member,
                std::size_t limit, std::size_t& size) const;

  // A member's texts where the pass reads them, one load away: a look-up in members_ goes
  // through the list's entry and its block of texts.
  struct Texts {
    const char* replacement;
    std::uint32_t replacement_size;
    std::uint32_t search_size;
  };

  PairSpan members_;
  std::vector<Texts> texts_;                 // by member
  std::vector<std::uint64_t> byte_output_;   // by byte, for units of 1-byte texts: what it
                                             // becomes, its bytes in the low 32 bits and
                                             // their count above; empty where one has more
  std::array<std::uint64_t, 4> starts_{};    // bit per first byte of some search text
  std::vector<std::uint16_t> single_;        // by byte: its 1-byte member, or kNone
  std::vector<PrefixRun> prefixes_;          // one per distinct first two bytes
  std::vector<std::uint16_t> prefix_slots_;  // index + 1 into prefixes_ by hash, 0 empty;
                                             // at most a quarter full, so probes are short
  std::vector<std::uint16_t> by_prefix_;     // members of 2 or more bytes, by prefix
  std::vector<std::uint16_t> pair_table_;    // by pair_slot of the first two bytes: the
                                             // 2-byte member, kNone or kLookFurther;
                                             // empty where it would take too much room
  std::size_t pair_row_ = 256;               // entries of pair_table_ per first byte
  unsigned char first_low_ = 0xFF;           // every search text's first byte lies in
  unsigned char first_span_ = 0;             //   [first_low_, first_low_ + first_span_]
  unsigned char second_low_ = 0xFF;          // and, when all have two bytes or more, the
  unsigned char second_span_ = 0;            //   second in [second_low_, + second_span_]
  std::size_t shortest_ = SIZE_MAX;          // shortest search text
  std::size_t longest_ = 0;                  // longest search text
  std::size_t most_growth_ = 0;              // largest replacement-minus-search growth
};

}  // namespace okikae
