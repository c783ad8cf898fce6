// The widths of the keys pairs are filed under (1, 2 and 4 bytes), and the two ways the
// engine numbers them: an index into tables by width, and a bit in a set of widths.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace okikae::key_width {

inline constexpr std::size_t kCount = 3;
inline constexpr std::array<std::size_t, kCount> kWidths = {1, 2, 4};

// The index of key width `width` (1, 2 or 4) in tables by width: 0, 1 or 2.
constexpr std::size_t index_of(std::size_t width) { return width == 1 ? 0 : width == 2 ? 1 : 2; }

// The bit of key width `width` (1, 2 or 4) in a set of widths: bit width - 1.
constexpr std::uint8_t bit_of(std::size_t width) {
  return static_cast<std::uint8_t>(1u << (width - 1));
}
inline constexpr std::uint8_t kBit1 = bit_of(1), kBit2 = bit_of(2), kBit4 = bit_of(4);

// The width of the key a search text of `size` bytes (at least 1) is filed under: 4 bytes
// of a longer one, 2 of one of 2 or 3 bytes, the byte of a 1-byte one.
constexpr std::size_t for_search(std::size_t size) { return size >= 4 ? 4 : size >= 2 ? 2 : 1; }

}  // namespace okikae::key_width
