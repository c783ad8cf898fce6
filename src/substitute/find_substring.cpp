#include "substitute/find_substring.hpp"

#include <cstring>

#include "substitute/byte_lanes.hpp"
#include "substitute/engine_costs.hpp"
#include "substitute/same_bytes.hpp"

namespace okikae {
namespace {

constexpr std::size_t npos = std::string_view::npos;

const unsigned char* bytes_of(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// Whether the `size` bytes at `a` and `b` are the same.
bool same(const unsigned char* a, const unsigned char* b, std::size_t size) {
  return same_bytes(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b), size);
}

}  // namespace

std::size_t find_substring(std::string_view text, std::string_view pattern) {
  return SubstringFinder(pattern).find(text, 0);
}

std::size_t SubstringFinder::find(std::string_view text, std::size_t from) {
  const std::size_t size = pattern_.size();
  if (from > text.size()) return npos;
  if (size == 0) return from;
  if (size > text.size() - from) return npos;
  const unsigned char* const start = bytes_of(text);
  if (size == 1) {
    const void* found = std::memchr(start + from, bytes_of(pattern_)[0], text.size() - from);
    return found == nullptr
               ? npos
               : static_cast<std::size_t>(static_cast<const unsigned char*>(found) - start);
  }
  // Where the last search found the pattern right where it began, occurrences stand back to
  // back (a line made of one text): the place itself is tested before any search.
  if (back_to_back_) {
    if (start[from] == bytes_of(pattern_)[0] && same(start + from, bytes_of(pattern_), size))
      return from;
    back_to_back_ = false;
  }
  const std::size_t starts = text.size() - size + 1;
  return by_lanes_ ? find_by_lanes(start, starts, from) : find_by_last(start, starts, from);
}

std::size_t SubstringFinder::find_by_last(const unsigned char* text, std::size_t starts,
                                          std::size_t at) {
  // Places are found by the pattern's last byte and turned away by its first. In Shift_JIS
  // text a few lead bytes stand everywhere, while the trail byte that ends a pattern varies
  // far more, so the last byte stops the search much less often.
  const std::size_t size = pattern_.size();
  const unsigned char* const wanted = bytes_of(pattern_);
  const unsigned char* const stop = text + starts + size - 1;
  const unsigned char* const begin = text + at;
  for (const unsigned char* end = begin + size - 1; end < stop; ++end) {
    end = static_cast<const unsigned char*>(
        std::memchr(end, wanted[size - 1], static_cast<std::size_t>(stop - end)));
    if (end == nullptr) break;
    const unsigned char* const place = end - (size - 1);
    if (*place == wanted[0] && same(place + 1, wanted + 1, size - 2)) {
      back_to_back_ = place == begin;
      searched_ += static_cast<std::size_t>(place - begin);
      return static_cast<std::size_t>(place - text);
    }
    if (engine_costs::last_byte_too_common(++misses_,
                                           searched_ + static_cast<std::size_t>(place - begin))) {
      by_lanes_ = true;
      return find_by_lanes(text, starts, static_cast<std::size_t>(place - text) + 1);
    }
  }
  searched_ += static_cast<std::size_t>(stop - begin);
  return npos;
}

std::size_t SubstringFinder::find_by_lanes(const unsigned char* text, std::size_t starts,
                                           std::size_t at) {
  const std::size_t size = pattern_.size();
  const unsigned char* const wanted = bytes_of(pattern_);
  const unsigned char first = wanted[0];
  const unsigned char last = wanted[size - 1];
  // The sixteen places from `block` on where the first and last bytes, and the middle one
  // once chosen, stand; middle_ is at most size - 2, so its load ends before the text does.
  const auto passed_at = [&](std::size_t block) {
    lanes::Bytes passed = lanes::equal(lanes::load(text + block), first) &
                          lanes::equal(lanes::load(text + block + size - 1), last);
    if (middle_ != 0) passed &= lanes::equal(lanes::load(text + block + middle_), wanted[middle_]);
    return lanes::Mask(passed);
  };
  const std::size_t from = at;
  // The first place of `mask`, from `block` on, that holds the pattern, or npos.
  const auto found_in = [&](std::size_t block, lanes::Mask mask) {
    while (mask.any()) {
      const std::size_t place = block + mask.take_first();
      if (same(text + place + 1, wanted + 1, size - 2)) {
        back_to_back_ = place == from;
        return place;
      }
      turned_away(text + place);
    }
    return npos;
  };
  for (; at + lanes::kWidth <= starts; at += lanes::kWidth) {
    laned_ += lanes::kWidth;
    if (const std::size_t place = found_in(at, passed_at(at)); place != npos) return place;
  }
  if (at < starts && starts >= lanes::kWidth) {
    // The last places, fewer than sixteen, in one block that ends where they do; its lanes
    // before `at` were tested already.
    const std::size_t block = starts - lanes::kWidth;
    laned_ += starts - at;
    lanes::Mask mask = passed_at(block);
    mask.drop_first(at - block);
    return found_in(block, mask);
  }
  for (; at < starts; ++at) {
    if (text[at] == first && text[at + size - 1] == last &&
        same(text + at + 1, wanted + 1, size - 2)) {
      back_to_back_ = at == from;
      return at;
    }
  }
  return npos;
}

void SubstringFinder::turned_away(const unsigned char* place) {
  if (middle_ != 0 || !engine_costs::ends_too_common(++wrong_, laned_)) return;
  // The first and last bytes stand at too many places: the byte of the pattern where this
  // place differed is tested as well from now on.
  const unsigned char* const wanted = bytes_of(pattern_);
  for (std::size_t i = 1; i + 1 < pattern_.size(); ++i) {
    if (place[i] != wanted[i]) {
      middle_ = i;
      return;
    }
  }
}

}  // namespace okikae
