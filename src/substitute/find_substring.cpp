#include "substitute/find_substring.hpp"

#include <cstring>

#include "substitute/byte_lanes.hpp"

namespace okikae {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Candidates turned away before the search stops asking memchr for the last byte: past
// this many (and one per 32 bytes searched), that byte is too common to lead the search.
constexpr std::size_t kMissesAllowed = 8;

// From `at` on, the first place where `wanted` (at least 2 bytes) begins among the `starts`
// places of `text`, found by its first byte and its last byte tested sixteen places at once.
std::size_t find_by_both_ends(const unsigned char* text, std::size_t starts, std::size_t at,
                              const unsigned char* wanted, std::size_t size) {
  const unsigned char first = wanted[0];
  const unsigned char last = wanted[size - 1];
  for (; at + lanes::kWidth <= starts; at += lanes::kWidth) {
    lanes::Mask mask(lanes::equal(lanes::load(text + at), first) &
                     lanes::equal(lanes::load(text + at + size - 1), last));
    while (mask.any()) {
      const std::size_t candidate = at + mask.take_first();
      if (std::memcmp(text + candidate + 1, wanted + 1, size - 2) == 0) return candidate;
    }
  }
  for (; at < starts; ++at) {
    if (text[at] == first && text[at + size - 1] == last &&
        std::memcmp(text + at + 1, wanted + 1, size - 2) == 0)
      return at;
  }
  return npos;
}

}  // namespace

std::size_t find_substring(std::string_view text, std::string_view pattern) {
  const std::size_t size = pattern.size();
  if (size == 0) return 0;
  if (size > text.size()) return npos;
  const auto* const start = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const stop = start + text.size();
  const auto* const wanted = reinterpret_cast<const unsigned char*>(pattern.data());
  if (size == 1) {
    const void* found = std::memchr(start, wanted[0], text.size());
    return found == nullptr
               ? npos
               : static_cast<std::size_t>(static_cast<const unsigned char*>(found) - start);
  }
  // Candidates are found by the pattern's last byte and turned away by its first. In
  // Shift_JIS text a few lead bytes stand everywhere, while the trail byte that ends a
  // pattern varies far more, so the last byte stops the search much less often. Where it
  // does stop it often, both ends are tested together instead.
  std::size_t misses = 0;
  for (const unsigned char* end = start + size - 1; end < stop; ++end) {
    end = static_cast<const unsigned char*>(
        std::memchr(end, wanted[size - 1], static_cast<std::size_t>(stop - end)));
    if (end == nullptr) break;
    const unsigned char* const at = end - (size - 1);
    if (*at == wanted[0] && std::memcmp(at + 1, wanted + 1, size - 2) == 0)
      return static_cast<std::size_t>(at - start);
    if (++misses > kMissesAllowed + static_cast<std::size_t>(at - start) / 32)
      return find_by_both_ends(start, text.size() - size + 1,
                               static_cast<std::size_t>(at - start) + 1, wanted, size);
  }
  return npos;
}

}  // namespace okikae
