// Comparing a few bytes where the engine checks a search text at a place: most search texts
// are short, and a call to memcmp costs more than comparing them in line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace okikae {

// Whether the `size` bytes at `a` equal those at `b`.
inline bool same_bytes(const char* a, const char* b, std::size_t size) {
  auto load4 = [](const char* at) {
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  };
  auto load8 = [](const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  };
  // Two loads that overlap cover every size from one load's width to twice it.
  if (size >= 4 && size <= 8)
    return load4(a) == load4(b) && load4(a + size - 4) == load4(b + size - 4);
  if (size > 8 && size <= 16)
    return load8(a) == load8(b) && load8(a + size - 8) == load8(b + size - 8);
  if (size < 4) {
    for (std::size_t i = 0; i < size; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  return std::memcmp(a, b, size) == 0;
}

}  // namespace okikae
