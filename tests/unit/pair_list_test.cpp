#include "common/pair_list.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace okikae {
namespace {

// Texts of many sizes (empty, 255 bytes, one larger than the first block), enough of them
// to fill several blocks, come back as they were added, before and after pairs are dropped.
TEST(PairList, KeepsEveryTextAcrossBlocks) {
  std::vector<Pair> pairs;
  for (std::size_t i = 0; i < 20000; ++i) {
    const std::size_t size = i % 7 == 0 ? 255 : i % 11 == 0 ? 0 : i % 31;
    pairs.push_back({std::string(size, static_cast<char>('a' + i % 26)) + std::to_string(i),
                     std::string(i % 255, static_cast<char>('A' + i % 26))});
  }
  pairs.push_back({std::string(5000, 'x'), "big"});
  PairList list(pairs);
  ASSERT_EQ(list.size(), pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    ASSERT_EQ(list[i].search, pairs[i].search) << i;
    ASSERT_EQ(list[i].replacement, pairs[i].replacement) << i;
    ASSERT_EQ(list.tag(i), 0u) << i;
    list.set_tag(i, static_cast<std::uint32_t>(i * 3 + 1));
  }
  // The tags, numbers their owner keeps with the pairs, move with their pairs.
  list.keep_if([](PairView pair) { return pair.search.size() % 2 == 0; });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const Pair& pair = pairs[i];
    if (pair.search.size() % 2 != 0) continue;
    ASSERT_LT(kept, list.size());
    EXPECT_EQ(list[kept].search, pair.search);
    EXPECT_EQ(list[kept].replacement, pair.replacement);
    EXPECT_EQ(list.tag(kept), i * 3 + 1);
    ++kept;
  }
  EXPECT_EQ(list.size(), kept);
}

}  // namespace
}  // namespace okikae
