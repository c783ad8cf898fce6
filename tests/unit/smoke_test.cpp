/*
 * Checks that find_substring returns the leftmost of two matches, 1 rather than 4.
 */
#include <gtest/gtest.h>
#include "substitute/find_substring.hpp"
TEST(Smoke, Finds) { EXPECT_EQ(okikae::find_substring("abcabc", "bc"), 1u); }
