/*
 * Cuts the context shown around a place, walking the text once from its start and widening the
 * wanted range outward to whole characters.
 */
#include "preview/sample_cut.hpp"

#include <algorithm>

namespace okikae::preview {
namespace {

// Bytes of context shown on each side of a place.
constexpr std::size_t kContextBytes = 30;

}  // namespace

Sample sample_of(std::string_view text, std::size_t at, std::size_t size, Encoding encoding,
                 std::uint64_t pair, std::uint64_t line) {
  const std::size_t want_begin = at > kContextBytes ? at - kContextBytes : 0;
  const std::size_t want_end = std::min(text.size(), at + size + kContextBytes);
  std::size_t begin = 0;
  std::size_t end = 0;
  // Multibyte boundaries are known only by walking from the front. With at = 40 and two-byte
  // characters from byte 9 on, begin becomes 9, not 10, and mark_at 31.
  for (std::size_t i = 0; i < text.size(); i += character_size(text, i, encoding)) {
    if (i <= want_begin) begin = i;
    if (i >= want_end) break;
    end = i + character_size(text, i, encoding);
  }
  begin = std::min(begin, at);
  end = std::clamp(end, std::min(text.size(), at + size), text.size());
  Sample sample;
  sample.pair = pair;
  sample.line = line;
  sample.context.assign(text.substr(begin, end - begin));
  sample.mark_at = at - begin;
  sample.mark_size = size;
  return sample;
}

}  // namespace okikae::preview
