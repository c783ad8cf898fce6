// Comparing a few bytes where the engine checks a search text at a place, and copying a few
// where it writes a replacement over one: most texts are short, and a call to memcmp or
// memcpy costs more than comparing or moving them in line.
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

// Copies the `size` bytes at `from` to `to`; the two must not overlap.
inline void put_bytes(char* to, const char* from, std::size_t size) {
  // Two copies that overlap cover every size from one copy's width to twice it.
  auto copy = [&](std::size_t at, auto word) {
    std::memcpy(&word, from + at, sizeof word);
    std::memcpy(to + at, &word, sizeof word);
  };
  if (size >= 4 && size <= 8) {
    copy(0, std::uint32_t{});
    copy(size - 4, std::uint32_t{});
  } else if (size > 8 && size <= 16) {
    copy(0, std::uint64_t{});
    copy(size - 8, std::uint64_t{});
  } else if (size < 4) {
    for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
  } else {
    std::memcpy(to, from, size);
  }
}

}  // namespace okikae
