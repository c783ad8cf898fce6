#include "substitute/text_index.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/case_name.hpp"

namespace okikae {
namespace {

// Views of `texts`, as the index takes them.
std::vector<std::string_view> views(const std::vector<std::string>& texts) {
  return {texts.begin(), texts.end()};
}

// The texts named for `search`, each once.
std::set<std::uint32_t> candidates(const TextIndex& index, const std::string& search) {
  std::set<std::uint32_t> named;
  index.for_candidates(search, [&](std::uint32_t text) { named.insert(text); });
  return named;
}

struct IndexCase {
  const char* name;
  std::vector<std::string> texts;
  std::string search;
  std::set<std::uint32_t> holding;    // must be named
  std::set<std::uint32_t> not_named;  // must not be: a window of the search is not in them
};
void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

class TextIndexCases : public ::testing::TestWithParam<IndexCase> {};

TEST_P(TextIndexCases, NamesEveryTextHoldingTheSearchText) {
  const IndexCase& c = GetParam();
  TextIndex index;
  index.build(views(c.texts));
  const auto named = candidates(index, c.search);
  for (const std::uint32_t text : c.holding) EXPECT_TRUE(named.count(text)) << text;
  for (const std::uint32_t text : c.not_named) EXPECT_FALSE(named.count(text)) << text;
}

const std::string kLong(TextIndex::kLongestFiled + 1, 'z');

INSTANTIATE_TEST_SUITE_P(
    Substitute, TextIndexCases,
    ::testing::Values(IndexCase{"OneByte", {"abc", "xyz", "b"}, "b", {0, 2}, {1}},
                      IndexCase{"TwoBytes", {"abc", "bcd", "cb"}, "bc", {0, 1}, {2}},
                      IndexCase{"ThreeBytesByTheirPairs", {"abcd", "abx", "xbc"}, "abc", {0}, {}},
                      IndexCase{"LongAtTheEnd", {"xxhello", "hell", "ohello"}, "hello", {0, 2}, {}},
                      IndexCase{"AbsentFromAll", {"abc", "def"}, "q", {}, {0, 1}},
                      IndexCase{"LongTextAlwaysNamed", {"abc", kLong}, "abc", {0, 1}, {}},
                      IndexCase{"ZeroAndHighBytes",
                                {std::string("\0\x82\xa0", 3), "\x82\xa0\x82\xa2"},
                                std::string("\0\x82", 2),
                                {0},
                                {1}}),
    test_support::CaseName());

// Many windows of one text share a bucket: each must still be found, filed or added.
TEST(TextIndex, NamesATextForEveryWindowWhereWindowsShareBuckets) {
  std::string bytes;
  std::uint32_t state = 1;
  for (int i = 0; i < 16 * 1024; ++i) {
    state = state * 1103515245u + 12345u;
    bytes.push_back(static_cast<char>(state >> 24));
  }
  std::vector<std::string> texts = {bytes, "x"};
  TextIndex index;
  index.build(views(texts));
  texts[1] = bytes;
  index.add_around(1, texts[1], 0, texts[1].size());
  for (std::size_t at = 0; at + 8 <= bytes.size(); ++at) {
    const auto named = candidates(index, bytes.substr(at, 4 + at % 5));
    ASSERT_TRUE(named.count(0) && named.count(1)) << at;
  }
}

// Text numbers are filed in 2 bytes up to kMostNarrowTexts texts and in 4 past it: on
// either side of the line, and after the texts are filed again, a text is named by its own
// number, the last ones too.
TEST(TextIndex, NamesTextsByTheirNumbersWithFewTextsAndMany) {
  for (const std::size_t count : {TextIndex::kMostNarrowTexts, TextIndex::kMostNarrowTexts + 3}) {
    std::vector<std::string> texts(count);
    for (std::size_t i = 0; i < count; ++i) texts[i] = std::to_string(i + 1000000);
    TextIndex index;
    for (int built = 0; built < 2; ++built) {
      index.build(views(texts));
      for (const std::size_t i : {std::size_t{0}, std::size_t{65535}, count - 1}) {
        EXPECT_TRUE(candidates(index, texts[i]).count(static_cast<std::uint32_t>(i)))
            << count << ": " << i;
      }
    }
  }
}

TEST(TextIndex, NamesTextsForWindowsAChangeBroughtIn) {
  std::vector<std::string> texts = {"abcd", "wxyz"};
  TextIndex index;
  index.build(views(texts));
  ASSERT_TRUE(candidates(index, "cdXY").empty());
  ASSERT_TRUE(candidates(index, "bd").empty());
  // "XY" put at 4 of text 0, and "c" deleted from it: "abdXY".
  texts[0] = "abcdXY";
  index.add_around(0, texts[0], 4, 2);
  EXPECT_TRUE(candidates(index, "cdXY").count(0));
  texts[0] = "abdXY";
  index.add_around(0, texts[0], 2, 0);
  EXPECT_TRUE(candidates(index, "bd").count(0));
  EXPECT_TRUE(candidates(index, "abdX").count(0));
  // A text grown past what is filed is named for everything from then on.
  texts[1] = kLong;
  index.add_around(1, texts[1], 0, texts[1].size());
  EXPECT_TRUE(candidates(index, "q").count(1));
}

}  // namespace
}  // namespace okikae
