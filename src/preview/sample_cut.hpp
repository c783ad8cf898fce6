// The context a first place is shown with, and the texts found across a piece boundary: what
// a batch's observer and the merging of batches both look for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "preview/encoding.hpp"
#include "preview/findings.hpp"
#include "preview/search_index.hpp"

namespace okikae::preview {

// A sample of `text` around [at, at + size), cut at character boundaries of `encoding`.
Sample sample_of(std::string_view text, std::size_t at, std::size_t size, Encoding encoding,
                 std::uint64_t pair, std::uint64_t line);

// Calls `found(window, at, pair, size)` for every filed text that begins in `tail`, the end
// of a piece whose line goes on, and ends in `head`, the next piece.
template <typename Found>
void find_across(const SearchIndex& filed, std::string_view tail, std::string_view head,
                 Found found) {
  if (tail.empty()) return;
  std::string window(tail);
  window.append(head.substr(0, filed.longest() - 1));
  for (std::size_t at = 0; at < tail.size(); ++at) {
    filed.starting_at(window, at, [&](std::uint32_t pair, std::size_t size) {
      if (at + size > tail.size()) found(std::string_view(window), at, pair, size);
    });
  }
}

}  // namespace okikae::preview
