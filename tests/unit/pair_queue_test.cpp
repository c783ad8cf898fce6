#include "substitute/pair_queue.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace okikae {
namespace {

// Random adds above the last pair taken, takes and clears, against an ordered set; sizes
// and spreads chosen so that queued pairs lie in one word, in words far apart, and past
// a word of the words' own bits.
TEST(PairQueue, TakesAsAnOrderedSetWould) {
  for (const std::uint32_t size : {1u, 64u, 65u, 4096u, 4097u, 300000u}) {
    std::mt19937 random(size);
    PairQueue queue(size);
    std::set<std::uint32_t> model;
    std::uint32_t floor = 0;
    for (int step = 0; step < 20000; ++step) {
      const unsigned action = random() % 16;
      if (action < 8) {
        const std::uint32_t pair = floor + random() % (size - floor + (floor == size));
        if (pair >= size || model.count(pair) != 0) continue;
        EXPECT_FALSE(queue.has(pair));
        queue.add(pair);
        model.insert(pair);
      } else if (action < 15) {
        const auto expected =
            model.empty() ? std::nullopt : std::optional<std::uint32_t>(*model.begin());
        ASSERT_EQ(queue.peek(), expected) << size << " at step " << step;
        ASSERT_EQ(queue.take(), expected) << size << " at step " << step;
        if (expected) {
          model.erase(model.begin());
          floor = *expected + 1;
        }
      } else {
        queue.clear();
        model.clear();
        floor = 0;
      }
      ASSERT_EQ(queue.floor(), floor);
    }
    queue.clear();
    for (std::uint32_t pair = 0; pair < size; ++pair) ASSERT_FALSE(queue.has(pair));
  }
}

}  // namespace
}  // namespace okikae
