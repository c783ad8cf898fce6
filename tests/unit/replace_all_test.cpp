#include "substitute/replace_all.hpp"

#include <gtest/gtest.h>

#include <string>

#include "model/random_text.hpp"
#include "substitute/find_substring.hpp"
#include "support/case_name.hpp"

namespace okikae {
namespace {

using namespace std::string_literals;
constexpr auto npos = std::string_view::npos;

struct FindCase {
  const char* name;
  std::string text, pattern;
  std::size_t expected;
};
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class FindSubstringCases : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindSubstringCases, LeftmostOccurrenceOrNpos) {
  EXPECT_EQ(find_substring(GetParam().text, GetParam().pattern), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Substitute, FindSubstringCases,
                         ::testing::Values(FindCase{"LeftmostOfTwo", "abcabc", "bc", 1},
                                           FindCase{"AtTheStart", "abcabc", "abc", 0},
                                           FindCase{"WholeText", "abcabc", "abcabc", 0},
                                           FindCase{"LongerThanTheText", "abcabc", "abcabcd", npos},
                                           FindCase{"InEmptyText", "", "a", npos},
                                           FindCase{"EmptyInEmptyText", "", "", 0},
                                           FindCase{"EmptyPatternAtTheStart", "abc", "", 0},
                                           FindCase{"ZeroBytesAreData", "a\0b"s, "\0b"s, 1},
                                           FindCase{"StartsOnSecondByte", "x\x83\x41y", "\x41y", 2},
                                           FindCase{"NoCaseFolding", "ab", "B", npos}),
                         test_support::CaseName());

// A finder keeps what its searches taught from one call to the next: that the last byte is
// too common to lead (texts full of it), and which middle byte to test besides the first and
// last (tokens Q…Z that share both). Every occurrence, from every start, must still be found,
// whether the finder starts led by the last byte or by lanes.
TEST(SubstringFinder, FindsEveryOccurrenceWhateverItLearned) {
  model::RandomText r(20261214);
  const std::vector<std::string> tokens = {"QabZ", "QbaZ", "QaaZ",     "QbbZ",     "QZ",
                                           "Z",    "Q",    "\x83\x41", "\x83\x5c", "aZ"};
  for (int round = 0; round < 4000; ++round) {
    const std::string whole = r.line_of(tokens, r.below(600));
    // Half the time the text is a view that stops short of the bytes after it, where the
    // pattern may go on: no byte past its end may be taken as the text's.
    const std::string_view text =
        r.chance(2) ? std::string_view(whole).substr(0, r.below(whole.size() + 1)) : whole;
    std::string pattern = r.line_of(tokens, 1 + r.below(8));
    if (pattern.empty()) continue;
    SubstringFinder finder(pattern, round % 2 == 0 ? FindBy::kLastByte : FindBy::kLanes);
    // Found left to right as replace_all does, and now and then from a place before the last
    // occurrence found.
    for (std::size_t from = 0; from <= text.size();) {
      const std::size_t found = finder.find(text, from);
      ASSERT_EQ(found, text.find(pattern, from)) << "round " << round << ", from " << from;
      if (found == npos) break;
      from = r.chance(4) ? (from + found) / 2 + 1 : found + 1;
    }
  }
}

struct ReplaceCase {
  const char* name;
  std::string line, search, replacement, expected;
};
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class ReplaceAllCases : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceAllCases, RewritesEveryOccurrence) {
  const ReplaceCase& c = GetParam();
  for (const FindBy by : {FindBy::kLastByte, FindBy::kLanes}) {
    SCOPED_TRACE(by == FindBy::kLanes ? "by lanes" : "by last byte");
    std::string out = "stale";
    const ReplaceResult result =
        replace_all(c.line, c.search, c.replacement, out, kMaxRewrittenPiece, nullptr, by);
    if (c.expected == c.line) {
      EXPECT_EQ(result, ReplaceResult::kUnchanged);
      EXPECT_EQ(out, "stale");
    } else {
      EXPECT_EQ(result, ReplaceResult::kReplaced);
      EXPECT_EQ(out, c.expected);
    }
    if (c.search.size() == c.replacement.size()) {
      // Written over the text itself, the same bytes.
      std::string text = c.line;
      const ReplaceResult in_place = replace_in_place(text, c.search, c.replacement, nullptr, by);
      EXPECT_EQ(in_place, result);
      EXPECT_EQ(text, c.expected);
    }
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
                      // Equal lengths: the bytes after a replacement are searched as the
                      // line had them, not as the replacement left them.
                      ReplaceCase{"EqualLengthInsertedNotSearched", "aaa", "aa", "xa", "xaa"},
                      ReplaceCase{"EqualLengthEveryPlace", "abcabcab", "ab", "ba", "bacbacba"},
                      ReplaceCase{"AcrossCharacters", "\x83\x83\x82\xa0", "\x83\x82", "X",
                                  "\x83X\xa0"}),
    test_support::CaseName());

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
