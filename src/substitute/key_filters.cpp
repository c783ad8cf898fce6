#include "substitute/key_filters.hpp"

#include <algorithm>
#include <cstring>

#include "substitute/bits.hpp"
#include "substitute/key_prefilter.hpp"
#include "substitute/key_width.hpp"

#if defined(__x86_64__) || defined(__i386__)
#define OKIKAE_X86_FILTERS 1
#include <immintrin.h>
#endif

namespace okikae {
namespace {

constexpr std::uint8_t k1 = key_width::kBit1, k2 = key_width::kBit2, k4 = key_width::kBit4;

std::uint32_t bit(const std::uint64_t* filter, std::uint32_t at) {
  return static_cast<std::uint32_t>((filter[at >> 6] >> (at & 63)) & 1);
}

// The sweep in plain C++, a place at a time, for the widths `Widths`.
template <std::uint8_t Widths>
std::size_t sweep_portable(const KeyFilters& filters, std::string_view text, std::size_t begin,
                           std::size_t end, std::uint32_t* places) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  const unsigned four_shift = 32 - filters.four_bits;
  // The widths whose bit is set at `i`; `Fits` when a key of every width fits there.
  const auto widths_at = [&]<bool Fits>(std::size_t i) -> std::uint32_t {
    std::uint32_t widths = 0;
    if constexpr ((Widths & k1) != 0) widths |= bit(filters.one, bytes[i]) * k1;
    if constexpr ((Widths & k2) != 0)
      if (Fits || size - i >= 2)
        widths |= bit(filters.two, bytes[i] | static_cast<std::uint32_t>(bytes[i + 1]) << 8) * k2;
    if constexpr ((Widths & k4) != 0) {
      if (Fits || size - i >= 4) {
        std::uint32_t key;
        std::memcpy(&key, bytes + i, sizeof key);
        widths |= bit(filters.four, (key * kHashMultiplier) >> four_shift) * k4;
      }
    }
    return widths;
  };
  std::size_t count = 0;
  std::size_t i = begin;
  for (const std::size_t all_fit = std::min(end, size >= 4 ? size - 3 : 0); i < all_fit; ++i)
    if (const std::uint32_t widths = widths_at.template operator()<true>(i))
      places[count++] = static_cast<std::uint32_t>(i << kPlaceWidthBits) | widths;
  for (; i < end; ++i)
    if (const std::uint32_t widths = widths_at.template operator()<false>(i))
      places[count++] = static_cast<std::uint32_t>(i << kPlaceWidthBits) | widths;
  return count;
}

#ifdef OKIKAE_X86_FILTERS

// The filter bits of eight keys, one per 32-bit lane, as the low 8 bits of a mask: each
// key's bit fetched by a gather of the 32-bit word that holds it.
__attribute__((target("avx2"))) inline std::uint32_t bits_of(const std::uint64_t* filter,
                                                             __m256i index) {
  const __m256i words =
      _mm256_i32gather_epi32(reinterpret_cast<const int*>(filter), _mm256_srli_epi32(index, 5), 4);
  const __m256i bits = _mm256_srlv_epi32(words, _mm256_and_si256(index, _mm256_set1_epi32(31)));
  return static_cast<std::uint32_t>(
      _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_slli_epi32(bits, 31))));
}

// The sweep with AVX2: the keys of eight places taken from one 16-byte load by a byte
// shuffle, hashed and looked up together; the last places one at a time.
template <std::uint8_t Widths>
__attribute__((target("avx2"))) std::size_t sweep_avx2(const KeyFilters& filters,
                                                       std::string_view text, std::size_t begin,
                                                       std::size_t end, std::uint32_t* places) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  // Lane k of each: the key bytes of place k, from the 16 bytes broadcast to both halves.
  const __m256i four_bytes = _mm256_setr_epi8(0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 6, 4, 5,
                                              6, 7, 5, 6, 7, 8, 6, 7, 8, 9, 7, 8, 9, 10);
  const __m256i two_bytes =
      _mm256_setr_epi8(0, 1, -1, -1, 1, 2, -1, -1, 2, 3, -1, -1, 3, 4, -1, -1, 4, 5, -1, -1, 5, 6,
                       -1, -1, 6, 7, -1, -1, 7, 8, -1, -1);
  const __m256i one_byte =
      _mm256_setr_epi8(0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3, -1, -1, -1, 4, -1, -1, -1, 5,
                       -1, -1, -1, 6, -1, -1, -1, 7, -1, -1, -1);
  const __m256i multiplier = _mm256_set1_epi32(static_cast<int>(kHashMultiplier));
  const __m128i four_shift = _mm_cvtsi32_si128(static_cast<int>(32 - filters.four_bits));
  std::size_t count = 0;
  std::size_t i = begin;
  for (; i + 8 <= end && i + 16 <= size; i += 8) {
    const __m256i both =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)));
    std::uint32_t one = 0, two = 0, four = 0;
    if constexpr ((Widths & k1) != 0)
      one = bits_of(filters.one, _mm256_shuffle_epi8(both, one_byte));
    if constexpr ((Widths & k2) != 0)
      two = bits_of(filters.two, _mm256_shuffle_epi8(both, two_bytes));
    if constexpr ((Widths & k4) != 0) {
      const __m256i keys = _mm256_shuffle_epi8(both, four_bytes);
      four =
          bits_of(filters.four, _mm256_srl_epi32(_mm256_mullo_epi32(keys, multiplier), four_shift));
    }
    for (std::uint32_t any = one | two | four; any != 0; any &= any - 1) {
      const int k = __builtin_ctz(any);
      const std::uint32_t widths =
          ((one >> k) & 1) * k1 | ((two >> k) & 1) * k2 | ((four >> k) & 1) * k4;
      places[count++] =
          static_cast<std::uint32_t>((i + static_cast<std::size_t>(k)) << kPlaceWidthBits) | widths;
    }
  }
  // The upper halves cleared before code without AVX runs on: left dirty, they slow every
  // SSE instruction after them (the compiler leaves this out here).
  _mm256_zeroupper();
  return count + sweep_portable<Widths>(filters, text, i, end, places + count);
}

#endif

template <std::uint8_t Widths>
FilterSweep sweep_for(bool avx2) {
#ifdef OKIKAE_X86_FILTERS
  if (avx2) return &sweep_avx2<Widths>;
#else
  (void)avx2;
#endif
  return &sweep_portable<Widths>;
}

}  // namespace

FilterSweep filter_sweep(FilterForm form, std::uint8_t widths) {
  const bool avx2 = form != FilterForm::kPortable && prefilter_supported(Prefilter::kAvx2);
  switch (widths) {
    case k1:
      return sweep_for<k1>(avx2);
    case k2:
      return sweep_for<k2>(avx2);
    case k4:
      return sweep_for<k4>(avx2);
    case k1 | k2:
      return sweep_for<k1 | k2>(avx2);
    case k1 | k4:
      return sweep_for<k1 | k4>(avx2);
    case k2 | k4:
      return sweep_for<k2 | k4>(avx2);
    default:
      return sweep_for<k1 | k2 | k4>(avx2);
  }
}

}  // namespace okikae
