// Byte-wise substring search.
#pragma once

#include <cstddef>
#include <string_view>

namespace okikae {

// Position of the leftmost occurrence of `pattern` in `text`, compared byte for byte, or
// std::string_view::npos; an empty pattern is found at 0, also in an empty text.
std::size_t find_substring(std::string_view text, std::string_view pattern);

// How a finder starts: led by `memchr` for the pattern's last byte until that byte proves
// too common, or sixteen places at a time by its first and last bytes from the first search,
// for a last byte the text is known to be full of (a letter of English words, a lead byte of
// Shift_JIS), where `memchr` would stop at nearly every other byte.
enum class FindBy { kLastByte, kLanes };

// Finds one pattern again and again, left to right, keeping what the searches so far taught
// about the text: whether the pattern's last byte is too common to lead the search, and
// which byte of the pattern turns away the places where its first and last bytes stand.
class SubstringFinder {
 public:
  // `pattern` must outlive the finder.
  explicit SubstringFinder(std::string_view pattern, FindBy by = FindBy::kLastByte)
      : pattern_(pattern), by_lanes_(by == FindBy::kLanes) {}

  // The leftmost occurrence of the pattern in `text` at or after `from`, or npos; an empty
  // pattern is found at `from` when `from` is within the text.
  std::size_t find(std::string_view text, std::size_t from = 0);

 private:
  // From `at`, the first of the `starts` places of `text` where the pattern begins: `memchr`
  // for its last byte, until that byte proves too common.
  std::size_t find_by_last(const unsigned char* text, std::size_t starts, std::size_t at);
  // The same, sixteen places at a time by its first and last bytes and, once those let too
  // many wrong places through, one more byte of it.
  std::size_t find_by_lanes(const unsigned char* text, std::size_t starts, std::size_t at);
  // Notes a place where the bytes tested stood and the pattern did not.
  void turned_away(const unsigned char* place);

  std::string_view pattern_;
  std::size_t misses_ = 0;     // places memchr led to that did not hold the pattern
  std::size_t searched_ = 0;   // bytes memchr searched, over every call
  bool by_lanes_;              // the last byte proved, or was known, too common to lead
  std::size_t middle_ = 0;     // offset of a third byte tested, from 1 to size - 2; 0 none
  std::size_t wrong_ = 0;      // places the lanes let through that did not hold the pattern
  std::size_t laned_ = 0;      // places the lanes tested, over every call
  bool back_to_back_ = false;  // the last search found the pattern where it began
};

}  // namespace okikae
