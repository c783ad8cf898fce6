#include "substitute/find_substring.hpp"

#include <cstring>

namespace okikae {

std::size_t find_substring(std::string_view text, std::string_view pattern) {
  const std::size_t size = pattern.size();
  if (size == 0) return 0;
  if (size > text.size()) return std::string_view::npos;
  const char* const start = text.data();
  const char* const stop = start + text.size();
  const char first = pattern.front();
  const char last = pattern.back();
  // Candidates are found by the pattern's last byte and turned away by its first. In
  // Shift_JIS text a few lead bytes stand everywhere, while the trail byte that ends a
  // pattern varies far more, so the last byte stops the search much less often.
  for (const char* end = start + size - 1; end < stop; ++end) {
    end = static_cast<const char*>(std::memchr(end, last, static_cast<std::size_t>(stop - end)));
    if (end == nullptr) break;
    const char* const at = end - (size - 1);
    if (*at == first && std::memcmp(at + 1, pattern.data() + 1, size - 1) == 0)
      return static_cast<std::size_t>(at - start);
  }
  return std::string_view::npos;
}

}  // namespace okikae
