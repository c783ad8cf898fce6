/*
 * Stores each pair's two texts back to back in the last block, starting a new block when they do
 * not fit, and then records their place in an entry.
 */
#include "common/pair_list.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

namespace okikae {

PairList::PairList(const std::vector<Pair>& pairs) {
  entries_.reserve(pairs.size());
  for (const Pair& pair : pairs) add(pair.search, pair.replacement);
}

void PairList::add(std::string_view search, std::string_view replacement) {
  assert(search.size() <= UINT16_MAX && replacement.size() <= UINT16_MAX);
  const std::size_t size = search.size() + replacement.size();
  if (blocks_.empty() || block_size_ - block_used_ < size) {
    // An entry has 32 - 20 = 12 bits for the block number, so block 4096 could not be addressed.
    if (blocks_.size() == (std::size_t{1} << (32 - kBlockBits))) throw std::bad_alloc();
    // `size` wins when one pair outgrows the step: two texts of 3000 bytes get a first block of
    // 6000, not 4096.
    const std::size_t next =
        std::max(size, blocks_.empty() ? kFirstBlockBytes : std::min(2 * block_size_, kBlockBytes));
    blocks_.reserve(blocks_.size() + 1);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(next));
    block_size_ = next;
    block_used_ = 0;
  }
  // Reserving here keeps push_back from growing by its own larger factor: 800 entries make room
  // for 916.
  if (entries_.size() == entries_.capacity())
    entries_.reserve(entries_.size() + entries_.size() / 8 + 16);
  char* at = blocks_.back().get() + block_used_;
  if (!search.empty()) std::memcpy(at, search.data(), search.size());
  if (!replacement.empty()) std::memcpy(at + search.size(), replacement.data(), replacement.size());
  entries_.push_back(
      {static_cast<std::uint32_t>(((blocks_.size() - 1) << kBlockBits) | block_used_),
       static_cast<std::uint16_t>(search.size()), static_cast<std::uint16_t>(replacement.size()),
       0});
  block_used_ += size;
}

}  // namespace okikae
