#include "substitute/find_substring.hpp"

#include <cstring>

namespace okikae {

std::size_t find_substring(std::string_view text, std::string_view pattern) {
  const std::size_t size = pattern.size();
  if (size == 0) return 0;
  if (size > text.size()) return std::string_view::npos;
  const char* const start = text.data();
  const char* const stop = start + (text.size() - size) + 1;  // candidates are [start, stop)
  const char first = pattern.front();
  const char last = pattern.back();
  // The first byte finds candidates quickly; the last byte turns most of them away cheaply,
  // which matters in Shift_JIS text, where a few lead bytes stand everywhere.
  for (const char* at = start; at < stop; ++at) {
    at = static_cast<const char*>(std::memchr(at, first, static_cast<std::size_t>(stop - at)));
    if (at == nullptr) break;
    if (at[size - 1] == last && std::memcmp(at + 1, pattern.data() + 1, size - 1) == 0)
      return static_cast<std::size_t>(at - start);
  }
  return std::string_view::npos;
}

}  // namespace okikae
