#include "substitute/mark_set.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace okikae {
namespace {

// Rounds of random marks, few (each taken off by the list) and many (the list overflows),
// against a plain vector of flags; after every clear nothing is marked.
TEST(MarkSet, ClearTakesOffEveryMark) {
  for (const std::size_t size : {1u, 100u, 10000u}) {
    std::mt19937 random(static_cast<unsigned>(size));
    MarkSet marks(size);
    for (const std::size_t per_round : {std::size_t{1}, size / 2 + 1, size}) {
      for (int round = 0; round < 20; ++round) {
        std::vector<bool> model(size, false);
        for (std::size_t i = 0; i < per_round; ++i) {
          const auto number = static_cast<std::uint32_t>(random() % size);
          ASSERT_EQ(marks.has(number), model[number]);
          if (!model[number]) marks.mark(number);
          model[number] = true;
        }
        for (std::uint32_t number = 0; number < size; ++number)
          ASSERT_EQ(marks.has(number), model[number]) << size << " " << number;
        marks.clear();
        for (std::uint32_t number = 0; number < size; ++number)
          ASSERT_FALSE(marks.has(number)) << size << " " << number;
      }
    }
  }
}

}  // namespace
}  // namespace okikae
