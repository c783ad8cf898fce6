// Bit tables in 64-bit words, and the multiplicative hash the engine's tables share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace okikae {

// Whether bit `bit` of `bits` (bit i of word i / 64) is set.
inline bool has_bit(std::span<const std::uint64_t> bits, std::size_t bit) {
  return (bits[bit >> 6] >> (bit & 63)) & 1;
}

// Sets bit `bit` of `bits`.
inline void set_bit(std::span<std::uint64_t> bits, std::size_t bit) {
  bits[bit >> 6] |= std::uint64_t{1} << (bit & 63);
}

// Multipliers of `hash_bits`: the golden ratio's, and another for a second, independent hash.
inline constexpr std::uint32_t kHashMultiplier = 0x9E3779B1u;
inline constexpr std::uint32_t kOtherHashMultiplier = 0x85EBCA6Bu;

// `key` hashed down to `bits` bits (1 to 32), its highest bits the most mixed.
constexpr std::uint32_t hash_bits(std::uint32_t key, unsigned bits,
                                  std::uint32_t multiplier = kHashMultiplier) {
  return (key * multiplier) >> (32 - bits);
}

}  // namespace okikae
