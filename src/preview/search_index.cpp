/*
 * Keeps the bytes of the filed texts in one string and files entries by first byte or two, with
 * bit tables and longest sizes updated alongside so that lookups can turn a place away before
 * comparing.
 */
#include "preview/search_index.hpp"

#include <algorithm>

namespace okikae::preview {

void SearchIndex::add(std::uint32_t pair, std::string_view search) {
  const Entry entry{pair, static_cast<std::uint32_t>(texts_.size()),
                    static_cast<std::uint32_t>(search.size())};
  texts_.append(search);
  longest_ = std::max(longest_, search.size());
  const auto first = static_cast<unsigned char>(search[0]);
  if (search.size() == 1) {
    single_[first].push_back(entry);
    // A one-byte text matches whatever follows it, so all 256 keys it begins are set, four whole
    // words: 0x41 fills words 260 to 263. starting_at tests these bits before it reads single_.
    for (std::size_t key = first << 8; key < (first + 1u) << 8; key += 64)
      starts_[key / 64] = ~0ull;
    for (std::size_t key = first << 8; key < (first + 1u) << 8; ++key)
      longest_by_key_[key] = std::max<std::uint8_t>(longest_by_key_[key], 1);
  } else {
    const std::size_t key = first << 8 | static_cast<unsigned char>(search[1]);
    double_[key].push_back(entry);
    filed_keys_[key / 64] |= std::uint64_t{1} << (key % 64);
    longest_by_key_[key] = std::max(longest_by_key_[key], static_cast<std::uint8_t>(search.size()));
    starts_[key / 64] |= std::uint64_t{1} << (key % 64);
  }
}

}  // namespace okikae::preview
