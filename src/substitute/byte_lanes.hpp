// Sixteen bytes compared at once, with the compiler's vector types: plain code on every
// target, one instruction per compare where the processor has them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace okikae::lanes {

inline constexpr std::size_t kWidth = 16;

using Bytes = unsigned char __attribute__((vector_size(kWidth)));

inline Bytes load(const unsigned char* at) {
  Bytes bytes;
  std::memcpy(&bytes, at, kWidth);
  return bytes;
}

inline Bytes splat(unsigned char byte) { return Bytes{} + byte; }

// The lanes set in `mask` (each 0x00 or 0xFF) as two 64-bit words, lane i at bits 8i..8i+7.
struct Mask {
  std::uint64_t low, high;
  explicit Mask(Bytes mask) {
    std::memcpy(&low, &mask, 8);
    std::memcpy(&high, reinterpret_cast<const unsigned char*>(&mask) + 8, 8);
  }
  bool any() const { return (low | high) != 0; }
  // Clears the lowest `lanes` lanes, fewer than kWidth.
  void drop_first(std::size_t lanes) {
    if (lanes >= 8) {
      low = 0;
      high &= ~std::uint64_t{0} << (8 * (lanes - 8));
    } else {
      low &= ~std::uint64_t{0} << (8 * lanes);
    }
  }
  // The lowest set lane, which is then cleared; only when any().
  std::size_t take_first() {
    std::uint64_t& word = low != 0 ? low : high;
    const std::size_t base = low != 0 ? 0 : 8;
    const std::size_t lane = static_cast<std::size_t>(std::countr_zero(word)) / 8;
    word &= ~(std::uint64_t{0xFF} << (8 * lane));
    return base + lane;
  }
};

// Lanes of `bytes` that equal `byte`.
inline Bytes equal(Bytes bytes, unsigned char byte) {
  return reinterpret_cast<Bytes>(bytes == splat(byte));
}

// Lanes of `bytes` in [low, low + span].
inline Bytes within(Bytes bytes, unsigned char low, unsigned char span) {
  return reinterpret_cast<Bytes>((bytes - splat(low)) <= splat(span));
}

}  // namespace okikae::lanes
