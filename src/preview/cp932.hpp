// Code page 932 (Shift_JIS with the NEC and IBM extensions): which bytes lead a double-byte
// character, and what each character is. The table is generated at build time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace okikae::preview {

inline constexpr std::size_t kCp932Leads = 31 + 29;       // 0x81-0x9F and 0xE0-0xFC
inline constexpr std::size_t kCp932Trails = 0xFD - 0x40;  // 0x40-0xFC

// Code points of the double-byte characters, row by lead byte; 0 where there is none.
extern const std::uint16_t kCp932DoubleBytes[kCp932Leads * kCp932Trails];

// Whether `byte` begins a double-byte character.
constexpr bool is_cp932_lead(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Whether `byte` can follow a lead byte.
constexpr bool is_cp932_trail(unsigned char byte) {
  return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

// The character of `lead` and `trail`, 0 when they make none.
char32_t cp932_double(unsigned char lead, unsigned char trail);

// The character of a byte that stands alone (ASCII, half-width katakana), 0 when it is
// none (a lead byte, or 0x80, 0xA0, 0xFD-0xFF).
constexpr char32_t cp932_single(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xA1 && byte <= 0xDF) return 0xFF61 + (byte - 0xA1);
  return 0;
}

}  // namespace okikae::preview
