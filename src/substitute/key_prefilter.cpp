#include "substitute/key_prefilter.hpp"

#include <algorithm>
#include <vector>

#include "substitute/key_width.hpp"

#if defined(__x86_64__) || defined(__i386__)
#define OKIKAE_X86_PREFILTER 1
#include <immintrin.h>
#endif

namespace okikae {
namespace {

// The accepting buckets of one place: the tables' entries for its three bytes, ANDed.
inline std::uint8_t buckets_at(const KeyPrefilter::Tables& tables, const unsigned char* at) {
  std::uint8_t accepted = 0xFF;
  for (std::size_t j = 0; j < KeyPrefilter::kLooked; ++j)
    accepted &= tables.low[j][at[j] & 15] & tables.high[j][at[j] >> 4];
  return accepted;
}

// The sweep in plain C++: a place at a time.
void sweep_portable(const KeyPrefilter::Tables& tables, const unsigned char* bytes,
                    std::size_t blocks, std::uint8_t* buckets, std::uint32_t* masks) {
  for (std::size_t block = 0; block < blocks; ++block) {
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < KeyPrefilter::kBlock; ++i) {
      const std::size_t place = block * KeyPrefilter::kBlock + i;
      buckets[place] = buckets_at(tables, bytes + place);
      mask |= static_cast<std::uint32_t>(buckets[place] != 0) << i;
    }
    masks[block] = mask;
  }
}

#ifdef OKIKAE_X86_PREFILTER

// The sweep with SSSE3: 16 places at a time, each table a byte shuffle by nibble.
__attribute__((target("ssse3"))) void sweep_ssse3(const KeyPrefilter::Tables& tables,
                                                  const unsigned char* bytes, std::size_t blocks,
                                                  std::uint8_t* buckets, std::uint32_t* masks) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i zero = _mm_setzero_si128();
  __m128i low[KeyPrefilter::kLooked], high[KeyPrefilter::kLooked];
  for (std::size_t j = 0; j < KeyPrefilter::kLooked; ++j) {
    low[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.low[j].data()));
    high[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.high[j].data()));
  }
  for (std::size_t half = 0; half < 2 * blocks; ++half) {
    const unsigned char* at = bytes + 16 * half;
    __m128i accepted = _mm_set1_epi8(-1);
    for (std::size_t j = 0; j < KeyPrefilter::kLooked; ++j) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + j));
      const __m128i lo = _mm_and_si128(v, nibble);
      const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), nibble);
      accepted = _mm_and_si128(
          accepted, _mm_and_si128(_mm_shuffle_epi8(low[j], lo), _mm_shuffle_epi8(high[j], hi)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(buckets + 16 * half), accepted);
    const auto mask =
        static_cast<std::uint32_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(accepted, zero)) & 0xFFFF);
    if (half % 2 == 0)
      masks[half / 2] = mask;
    else
      masks[half / 2] |= mask << 16;
  }
}

// The sweep with AVX2: 32 places at a time, the 16-byte tables in both lanes.
__attribute__((target("avx2"))) void sweep_avx2(const KeyPrefilter::Tables& tables,
                                                const unsigned char* bytes, std::size_t blocks,
                                                std::uint8_t* buckets, std::uint32_t* masks) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  __m256i low[KeyPrefilter::kLooked], high[KeyPrefilter::kLooked];
  for (std::size_t j = 0; j < KeyPrefilter::kLooked; ++j) {
    low[j] = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(tables.low[j].data())));
    high[j] = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(tables.high[j].data())));
  }
  for (std::size_t block = 0; block < blocks; ++block) {
    const unsigned char* at = bytes + KeyPrefilter::kBlock * block;
    __m256i accepted = _mm256_set1_epi8(-1);
    for (std::size_t j = 0; j < KeyPrefilter::kLooked; ++j) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + j));
      const __m256i lo = _mm256_and_si256(v, nibble);
      const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
      accepted = _mm256_and_si256(accepted, _mm256_and_si256(_mm256_shuffle_epi8(low[j], lo),
                                                             _mm256_shuffle_epi8(high[j], hi)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(buckets + KeyPrefilter::kBlock * block),
                        accepted);
    masks[block] =
        ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(accepted, zero)));
  }
}

#endif  // OKIKAE_X86_PREFILTER

// The sweep of `form`, which the processor runs.
KeyPrefilter::Sweep sweep_of(Prefilter form) {
#ifdef OKIKAE_X86_PREFILTER
  if (form == Prefilter::kAvx2) return sweep_avx2;
  if (form == Prefilter::kSsse3) return sweep_ssse3;
#endif
  (void)form;
  return sweep_portable;
}

// A key's bytes from its first on, as far as the tables look, the first the most significant.
std::uint32_t looked_bytes(const KeyPrefilter::Key& key) {
  std::uint32_t order = 0;
  for (std::size_t j = 0; j < KeyPrefilter::kLooked; ++j)
    order = order << 8 | (j < key.width ? (key.bytes >> (8 * j)) & 0xFF : 0);
  return order;
}

}  // namespace

bool prefilter_supported(Prefilter form) {
  switch (form) {
    case Prefilter::kChoose:
    case Prefilter::kOff:
    case Prefilter::kPortable:
      return true;
    case Prefilter::kSsse3:
    case Prefilter::kAvx2:
#ifdef OKIKAE_X86_PREFILTER
      __builtin_cpu_init();
      return form == Prefilter::kAvx2 ? __builtin_cpu_supports("avx2") != 0
                                      : __builtin_cpu_supports("ssse3") != 0;
#else
      return false;
#endif
  }
  return false;
}

Prefilter best_prefilter() {
  if (prefilter_supported(Prefilter::kAvx2)) return Prefilter::kAvx2;
  if (prefilter_supported(Prefilter::kSsse3)) return Prefilter::kSsse3;
  return Prefilter::kPortable;
}

KeyPrefilter::KeyPrefilter(std::span<const Key> keys, Prefilter form)
    : form_(prefilter_supported(form) && form != Prefilter::kChoose && form != Prefilter::kOff
                ? form
                : Prefilter::kPortable),
      sweep_(sweep_of(form_)) {
  // Keys of one width, their first bytes near each other, share a bucket: the fewer
  // nibbles a bucket's tables accept, the fewer places it passes.
  std::vector<Key> sorted(keys.begin(), keys.end());
  std::sort(sorted.begin(), sorted.end(), [](const Key& a, const Key& b) {
    return a.width != b.width ? a.width < b.width : looked_bytes(a) < looked_bytes(b);
  });
  std::array<std::uint8_t, kBuckets> widths{};
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    const std::size_t bucket = k * kBuckets / sorted.size();
    const auto bit = static_cast<std::uint8_t>(1u << bucket);
    const Key& key = sorted[k];
    widths[bucket] |= key_width::bit_of(key.width);
    for (std::size_t j = 0; j < kLooked; ++j) {
      if (j < key.width) {
        const auto byte = static_cast<std::uint8_t>(key.bytes >> (8 * j));
        tables_.low[j][byte & 15] |= bit;
        tables_.high[j][byte >> 4] |= bit;
      } else {
        // Past a key's last byte its bucket accepts anything.
        for (std::size_t n = 0; n < 16; ++n) {
          tables_.low[j][n] |= bit;
          tables_.high[j][n] |= bit;
        }
      }
    }
  }
  for (std::size_t set = 0; set < widths_of_.size(); ++set)
    for (std::size_t bucket = 0; bucket < kBuckets; ++bucket)
      if ((set >> bucket) & 1) widths_of_[set] |= widths[bucket];
}

void KeyPrefilter::mark_chunk(std::string_view text, std::size_t from, std::size_t count,
                              std::uint8_t* buckets, std::uint32_t* masks) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + from;
  const std::size_t left = text.size() - from;  // bytes from `from` to the text's end
  const std::size_t blocks = (count + kBlock - 1) / kBlock;
  // Blocks whose bytes, and the kLooked - 1 past them, lie in the text are read in place.
  const std::size_t in_place =
      left >= kLooked - 1 ? std::min(blocks, (left - (kLooked - 1)) / kBlock) : 0;
  if (in_place > 0) sweep_(tables_, bytes, in_place, buckets, masks);
  if (in_place < blocks) {
    // The last blocks (at most two), from a copy with zeros past the text's end.
    alignas(32) std::array<unsigned char, 2 * kBlock + kLooked - 1> padded{};
    const std::size_t start = in_place * kBlock;
    std::memcpy(padded.data(), bytes + start, std::min(left - start, padded.size()));
    sweep_(tables_, padded.data(), blocks - in_place, buckets + start, masks + in_place);
  }
  // No candidate at or past the end of the places asked for.
  if (count % kBlock != 0) masks[blocks - 1] &= (std::uint32_t{1} << (count % kBlock)) - 1;
}

}  // namespace okikae
