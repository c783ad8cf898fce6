#include "substitute/units.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.hpp"

namespace okikae {
namespace {

struct OverlapCase {
  const char* name;
  std::string x, y;
  bool overlap;
};
void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }

class CanOverlap : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(CanOverlap, TellsWhetherTwoTextsCanLieOverEachOther) {
  const OverlapCase& c = GetParam();
  EXPECT_EQ(can_overlap(c.x, c.y), c.overlap);
  EXPECT_EQ(can_overlap(c.y, c.x), c.overlap);  // the relation is symmetric
}

INSTANTIATE_TEST_SUITE_P(
    Substitute, CanOverlap,
    ::testing::Values(OverlapCase{"Equal", "ab", "ab", true},
                      OverlapCase{"Inside", "xaby", "ab", true},
                      OverlapCase{"EndOverStart", "xab", "bcd", true},
                      OverlapCase{"StartOverEnd", "bcd", "xab", true},
                      OverlapCase{"SelfOverlappingByte", "\x82\x82", "\x82\x60", true},
                      OverlapCase{"SharedByteInTheMiddleOnly", "xay", "bac", false},
                      OverlapCase{"NoSharedByte", "\x82\x60", "A", false},
                      OverlapCase{"EmptyNeverOverlaps", "", "abc", false}),
    test_support::CaseName());

TEST(CanInteract, EmptyReplacementJoinsNeighbours) {
  EXPECT_TRUE(can_interact({"x", ""}, {"ab", "c"}));
  EXPECT_FALSE(can_interact({"x", "y"}, {"ab", "c"}));
}

TEST(CanInteract, LaterSearchOverlappingEarlierReplacement) {
  EXPECT_TRUE(can_interact({"x", "ab"}, {"bc", "1"}));
  EXPECT_FALSE(can_interact({"bc", "1"}, {"x", "ab"}));  // the later replacement is never seen
}

TEST(GroupPairs, CutsWhereAPairCouldSeeAnEarlierOne) {
  // Full-width to ASCII as a list: the ASCII letters never meet a later search text, but
  // 0x82 0x82 (full-width b) overlaps every other 0x82 text; a 1-byte search text starts a
  // group of its own.
  const std::vector<Pair> pairs = {{"\x82\x60", "A"}, {"\x82\x61", "B"}, {"\x82\x82", "b"},
                                   {"\x82\x83", "c"}, {"\x82\x84", "d"}, {"x", ""},
                                   {"y", "1"},        {"z", "2"}};
  const auto groups = cut_units(pairs);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cut;
  for (const Unit& g : groups) cut.emplace_back(g.first, g.count);
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
      {0, 2}, {2, 1}, {3, 2}, {5, 1}, {6, 2}};
  EXPECT_EQ(cut, expected);
}

// A later pair is compared with a member only when a first byte of one lies among the bytes of
// the other; each row overlaps its member by one such byte alone, and must stand apart.
TEST(GroupPairs, PairsThatOverlapByAFirstByteAloneStandApart) {
  struct Case {
    const char* name;
    Pair member, later;
    std::size_t units;
  };
  const Case cases[] = {
      {"later search begins in the member's search", {"xa", "yy"}, {"ab", "zz"}, 2},
      {"member's search begins in the later search", {"ab", "yy"}, {"xa", "zz"}, 2},
      {"member's replacement begins in the later search", {"qq", "ab"}, {"xa", "zz"}, 2},
      {"later search begins in the member's replacement", {"qq", "xa"}, {"ab", "zz"}, 2},
      {"no byte in common", {"ab", "cd"}, {"xy", "zw"}, 1},
      {"a shared byte that starts neither", {"ab", "cd"}, {"xb", "zw"}, 1},
  };
  for (const Case& c : cases) {
    const std::vector<Pair> pairs = {c.member, c.later};
    EXPECT_EQ(cut_units(pairs).size(), c.units) << c.name;
  }
}

TEST(GroupPairs, GroupsAreNoLargerThanAsked) {
  std::vector<Pair> pairs;
  for (char c = 'a'; c <= 'z'; ++c) pairs.push_back({std::string(1, c), "-"});
  const auto groups = cut_units(pairs, 10);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[2].first, 20u);
  EXPECT_EQ(groups[2].count, 6u);
}

}  // namespace
}  // namespace okikae
