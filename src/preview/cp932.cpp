/*
 * Looks up a double-byte character by lead row and trail column: 0x9F is row 30, 0xE0 row 31.
 */
#include "preview/cp932.hpp"

namespace okikae::preview {

char32_t cp932_double(unsigned char lead, unsigned char trail) {
  if (!is_cp932_lead(lead) || !is_cp932_trail(trail)) return 0;
  const std::size_t row = lead <= 0x9F ? lead - 0x81u : lead - 0xE0u + 31;
  return kCp932DoubleBytes[row * kCp932Trails + (trail - 0x40u)];
}

}  // namespace okikae::preview
