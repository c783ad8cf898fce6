#include "substitute/units.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "substitute/unit_texts.hpp"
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

// Every way a search text can lie over a filed one, short texts filed by their parts and long
// ones kept whole: a row's `overlap` is can_overlap's answer.
TEST(UnitTexts, FindsEveryWayASearchTextCanLieOverAFiledOne) {
  const std::string long_text = "0123456789abcdefghij";  // past kLongestFiled
  ASSERT_GT(long_text.size(), UnitTexts::kLongestFiled);
  struct Case {
    const char* name;
    std::string filed, search;
  };
  const Case cases[] = {
      {"equal", "abc", "abc"},
      {"search inside the text", "xabcy", "abc"},
      {"search at the text's start", "abcy", "abc"},
      {"search at the text's end", "xabc", "abc"},
      {"text inside the search", "bc", "abcd"},
      {"text at the search's start", "ab", "abcd"},
      {"text at the search's end", "cd", "abcd"},
      {"search's start over the text's end", "xab", "bcd"},
      {"text's start over the search's end", "cdx", "abcd"},
      {"one byte over the end", "xa", "ab"},
      {"a shared middle byte only", "xay", "bac"},
      {"no shared byte", "\x82\x60", "A"},
      {"one byte less than equal", "abc", "abd"},
      {"long text holding the search", long_text, "9abc"},
      {"long text over the search's start", long_text, "ijk"},
      {"long text apart", long_text, "xyz"},
      {"long search holding the text", "cdef", long_text},
      {"long search apart", "xyz", long_text},
  };
  for (const Case& c : cases) {
    UnitTexts texts;
    texts.add("qq");  // another filed text, met by none of the searches
    texts.add(c.filed);
    std::size_t cost = 0;
    EXPECT_EQ(texts.may_overlap(c.search, cost), can_overlap(c.filed, c.search)) << c.name;
    texts.clear();
    EXPECT_FALSE(texts.may_overlap(c.search, cost)) << c.name << ", cleared";
  }
}

// The units as a plain reading of their rule makes them: a pair joins the open unit when no
// member can interact with it, the unit is not full, the last member's replacement is not
// empty and its search text is of one byte as the first member's is or is not.
std::vector<Unit> units_by_rule(const std::vector<Pair>& pairs, std::size_t max_unit) {
  std::vector<Unit> units;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    bool joins = !units.empty() && units.back().count < max_unit &&
                 (pairs[i].search.size() == 1) == (pairs[units.back().first].search.size() == 1);
    for (std::uint32_t m = joins ? units.back().first : 0; joins && m < i; ++m)
      joins = !can_interact(pairs[m], pairs[i]);
    if (!joins) units.push_back({static_cast<std::uint32_t>(i), 0});
    ++units.back().count;
  }
  return units;
}

// Random lists over three bytes, texts of 1 to 20 bytes (some filed by parts, some kept
// whole), cut as the rule says: a pair put with one it can meet would give wrong output; one
// put apart for nothing makes units smaller than they need be.
TEST(GroupPairs, CutsAsThePlainRuleOnRandomLists) {
  std::mt19937 random(7);
  auto text = [&](std::size_t most) {
    std::string t(std::uniform_int_distribution<std::size_t>(1, most)(random), 'a');
    for (char& byte : t) byte = static_cast<char>('a' + random() % 3);
    return t;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<Pair> pairs;
    const std::size_t longest = round % 3 == 0 ? 20 : 6;
    for (int i = 0; i < 40; ++i) {
      // Long, rare texts keep most lists from being cut at every pair.
      const std::size_t most = random() % 8 == 0 ? longest : 3;
      pairs.push_back({text(most), random() % 16 == 0 ? std::string() : text(most)});
      if (random() % 2 == 0) pairs.back().search.insert(0, "xyz");
    }
    const auto cut = cut_units(pairs, 12);
    const auto expected = units_by_rule(pairs, 12);
    ASSERT_EQ(cut.size(), expected.size()) << "round " << round;
    for (std::size_t u = 0; u < cut.size(); ++u) {
      EXPECT_EQ(cut[u].first, expected[u].first) << "round " << round << ", unit " << u;
      EXPECT_EQ(cut[u].count, expected[u].count) << "round " << round << ", unit " << u;
    }
  }
}

}  // namespace
}  // namespace okikae
