#include "substitute/replace_all.hpp"

#include <gtest/gtest.h>

#include <string>

#include "substitute/find_substring.hpp"

namespace okikae {
namespace {

using namespace std::string_literals;
constexpr auto npos = std::string_view::npos;

struct FindCase {
  std::string text, pattern;
  std::size_t expected;
};

TEST(FindSubstring, LeftmostOccurrenceOrNpos) {
  const FindCase cases[] = {
      {"abcabc", "bc", 1},
      {"abcabc", "abc", 0},
      {"abcabc", "abcabc", 0},
      {"abcabc", "abcabcd", npos},
      {"", "a", npos},
      {"", "", 0},
      {"abc", "", 0},
      {"a\0b"s, "\0b"s, 1},
      {"x\x83\x41y", "\x41y", 2},
      {"ab", "B", npos},
  };
  for (const FindCase& c : cases)
    EXPECT_EQ(find_substring(c.text, c.pattern), c.expected) << c.text << " / " << c.pattern;
}

struct ReplaceCase {
  const char* name;
  std::string line, search, replacement, expected;
};

class ReplaceAllCases : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceAllCases, RewritesEveryOccurrence) {
  const ReplaceCase& c = GetParam();
  std::string out = "stale";
  const ReplaceResult result = replace_all(c.line, c.search, c.replacement, out);
  if (c.expected == c.line) {
    EXPECT_EQ(result, ReplaceResult::kUnchanged);
    EXPECT_EQ(out, "stale");
  } else {
    EXPECT_EQ(result, ReplaceResult::kReplaced);
    EXPECT_EQ(out, c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Substitute, ReplaceAllCases,
    ::testing::Values(ReplaceCase{"NoOverlap", "aaa", "aa", "b", "ba"},
                      ReplaceCase{"InsertedBytesNotSearched", "aXa", "a", "aa", "aaXaa"},
                      ReplaceCase{"GrowsEachOnce", "aa", "a", "ba", "baba"},
                      ReplaceCase{"SameTextLeavesLine", "abab", "ab", "ab", "abab"},
                      ReplaceCase{"EmptyReplacementDeletes", "a-b-c", "-", "", "abc"},
                      ReplaceCase{"DeletionMakesNoNewFind", "aabb", "ab", "", "ab"},
                      ReplaceCase{"NoFindAcrossInsertedEnd", "abb", "ab", "xa", "xab"},
                      ReplaceCase{"HalvesRuns", "aaaa", "aa", "a", "aa"},
                      ReplaceCase{"LongerThanLine", "abc", "abcd", "X", "abc"},
                      ReplaceCase{"WholeLine", "abc", "abc", "X", "X"},
                      ReplaceCase{"EmptySearchSkipped", "abc", "", "X", "abc"},
                      ReplaceCase{"EmptyLine", "", "a", "b", ""},
                      ReplaceCase{"LongTail", std::string(255, 'a') + std::string(700, 'z'), "a",
                                  "b", std::string(255, 'b') + std::string(700, 'z')},
                      ReplaceCase{"ZeroBytesAreData", "a\0a\0"s, "\0"s, "-", "a-a-"},
                      // Shift_JIS is matched byte for byte: a find may start inside a character.
                      ReplaceCase{"StartsOnSecondByte", "\x83\x41\x42", "AB", "xy", "\x83xy"},
                      ReplaceCase{"TrailByteIsBackslash", "\x95\x5c", "\x5c", "/", "\x95/"},
                      ReplaceCase{"AcrossCharacters", "\x83\x83\x82\xa0", "\x83\x82", "X",
                                  "\x83X\xa0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplaceAll, ResultAtTheLimitFitsOneByteMoreIsRefused) {
  std::string out = "stale";
  EXPECT_EQ(replace_all("aaaa", "a", "bb", out, 8), ReplaceResult::kReplaced);
  EXPECT_EQ(out, "bbbbbbbb");
  out = "stale";
  EXPECT_EQ(replace_all("aaaa", "a", "bb", out, 7), ReplaceResult::kTooLong);
  EXPECT_EQ(out, "stale");
}

TEST(ReplaceAll, RunawayGrowthIsRefusedBeforeMemoryIsTaken) {
  std::string line(1023, 'a');
  const std::string longer(254, 'a');
  std::string out;
  int refused_at = 0;
  for (int pair = 1; pair <= 5 && refused_at == 0; ++pair) {
    if (replace_all(line, "a", longer, out) == ReplaceResult::kTooLong)
      refused_at = pair;
    else
      line.swap(out);
  }
  EXPECT_EQ(refused_at, 3);
  EXPECT_EQ(line.size(), std::size_t{1023} * 254 * 254);
  EXPECT_LT(out.capacity(), kMaxRewrittenPiece);
}

}  // namespace
}  // namespace okikae
