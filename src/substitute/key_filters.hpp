// The filter bits of an index's keys, a table per key width, and the sweep that finds the
// places of a text where a key of some width has its bit set: where the index probes its
// postings. Keys of 1 and 2 bytes are their own bit; 4-byte keys are hashed (bits.hpp). The
// sweep runs in plain C++ everywhere, or with AVX2, eight places at a time, where the
// processor has it; both give the same places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace okikae {

// Which form of the filter sweep a key scan uses: the fastest this processor runs, or one
// form always (tests and benchmarks force them; AVX2 runs as plain C++ where it is missing).
enum class FilterForm { kChoose, kPortable, kAvx2 };

// The filter tables of an index, viewed: each is 2^16 bits or, for 4-byte keys, 2^four_bits.
struct KeyFilters {
  const std::uint64_t* one = nullptr;   // by the key byte
  const std::uint64_t* two = nullptr;   // by the key's 2 bytes, the first lowest
  const std::uint64_t* four = nullptr;  // by hash_bits(key, four_bits)
  unsigned four_bits = 16;
  std::uint8_t widths = 0;  // key_width bits of the widths in use: only their tables are read
};

// A place of a text: its offset, shifted left by kPlaceWidthBits, and the key_width bits of
// the widths whose keys have their filter bit set there.
inline constexpr unsigned kPlaceWidthBits = 4;
// The longest text a place can name.
inline constexpr std::size_t kMostPlacedBytes = std::size_t{1} << (32 - kPlaceWidthBits);
// Places one call of a sweep looks at, at most.
inline constexpr std::size_t kFilterBlock = 1024;

// A sweep: writes to `places`, ascending, the places in [begin, end) of `text` where a key of
// a width in use fits and has its filter bit set, and returns how many. end - begin is at
// most kFilterBlock; `text` is at most kMostPlacedBytes.
using FilterSweep = std::size_t (*)(const KeyFilters& filters, std::string_view text,
                                    std::size_t begin, std::size_t end, std::uint32_t* places);

// The sweep in `form`, for filters of the widths `widths` (key_width bits, not none).
FilterSweep filter_sweep(FilterForm form, std::uint8_t widths);

}  // namespace okikae
