// Finds, in one sweep over a text, the places where a key of the index can start, so that the
// key scan probes its tables only there. The first three bytes of every key (fewer for
// shorter keys) are folded into nibble-mask tables: keys are split into 8 buckets, and for
// each of the three byte offsets one table by low nibble and one by high nibble say which
// buckets have a key byte with that nibble there (every bucket, past a key's last byte). A
// place is a candidate when some bucket accepts all three of its bytes. Every key start is a
// candidate; some other places are too. Built once, never changed: threads share it.
//
// The sweep runs in one of several forms (`Prefilter`), all giving the same candidates: plain
// C++ on every processor, and where the build targets x86 a 16-byte form with SSSE3 byte
// shuffles and a 32-byte one with AVX2, run only where the processor has them.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace okikae {

// Which form of the prefilter a key scan uses: chosen (the fastest this processor runs,
// where the cost model finds it pays on the sample), none (every place probed for every key
// width), or one form always (tests and benchmarks force them).
enum class Prefilter { kChoose, kOff, kPortable, kSsse3, kAvx2 };

// Whether this build and processor can run `form`; kChoose, kOff and kPortable always.
bool prefilter_supported(Prefilter form);

// The fastest form of the prefilter this processor runs.
Prefilter best_prefilter();

class KeyPrefilter {
 public:
  static constexpr std::size_t kBuckets = 8;
  static constexpr std::size_t kLooked = 3;  // key bytes folded into the tables, at most
  // Places marked per call of a form's sweep, and bytes it reads past the last one.
  static constexpr std::size_t kBlock = 32;
  static constexpr std::size_t kChunkBlocks = 16;
  static constexpr std::size_t kChunk = kBlock * kChunkBlocks;

  // A key: its bytes, the first in the lowest bits, and its width (1, 2 or 4).
  struct Key {
    std::uint32_t bytes;
    std::uint8_t width;
  };

  // The tables for `keys`, run in `form` (not kChoose or kOff; a form the processor lacks
  // runs as kPortable).
  KeyPrefilter(std::span<const Key> keys, Prefilter form);

  // The form the sweep runs in.
  Prefilter form() const { return form_; }

  // Calls `at_candidate(place, widths)` for each candidate place of `text`, ascending, where
  // `widths` has key_width::bit_of(w) set for each key width w that some bucket accepting it
  // holds.
  template <typename AtCandidate>
  void for_each_candidate(std::string_view text, AtCandidate&& at_candidate) const;

  // The nibble-mask tables, by byte offset in a key: bit b of low[j][n] is set when bucket b
  // accepts a byte whose low nibble is n at offset j; high[j] likewise for the high nibble.
  struct Tables {
    alignas(32) std::array<std::array<std::uint8_t, 16>, kLooked> low{};
    alignas(32) std::array<std::array<std::uint8_t, 16>, kLooked> high{};
  };

  // A form's sweep: for `blocks` blocks of kBlock places at `bytes` (which holds kLooked - 1
  // more bytes), the accepting buckets of each place into `buckets` and a bit per candidate
  // place into `masks`, a word per block.
  using Sweep = void (*)(const Tables& tables, const unsigned char* bytes, std::size_t blocks,
                         std::uint8_t* buckets, std::uint32_t* masks);

 private:
  // Marks the places [from, from + count) of `text`, count at most kChunk, into `buckets`
  // and `masks` as a form's sweep does, the places at and past the text's end left unmarked.
  void mark_chunk(std::string_view text, std::size_t from, std::size_t count, std::uint8_t* buckets,
                  std::uint32_t* masks) const;

  Tables tables_;
  std::array<std::uint8_t, 256> widths_of_{};  // by set of buckets: the key widths they hold
  Prefilter form_;
  Sweep sweep_;
};

template <typename AtCandidate>
void KeyPrefilter::for_each_candidate(std::string_view text, AtCandidate&& at_candidate) const {
  alignas(32) std::array<std::uint8_t, kChunk> buckets;
  std::array<std::uint32_t, kChunkBlocks> masks;
  for (std::size_t from = 0; from < text.size(); from += kChunk) {
    const std::size_t count = text.size() - from < kChunk ? text.size() - from : kChunk;
    mark_chunk(text, from, count, buckets.data(), masks.data());
    const std::size_t blocks = (count + kBlock - 1) / kBlock;
    for (std::size_t block = 0; block < blocks; ++block) {
      for (std::uint32_t mask = masks[block]; mask != 0; mask &= mask - 1) {
        const std::size_t place = block * kBlock + static_cast<std::size_t>(std::countr_zero(mask));
        at_candidate(from + place, widths_of_[buckets[place]]);
      }
    }
  }
}

}  // namespace okikae
