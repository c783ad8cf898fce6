#include "substitute/piece_rewriter.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/case_name.hpp"

namespace okikae {
namespace {

// Every pair applied in order, each over the whole piece: the rewriter must agree with
// this whatever its index leaves out.
std::string apply_in_order(std::string piece, const std::vector<Pair>& pairs) {
  for (const Pair& pair : pairs) {
    if (pair.search.empty()) continue;
    std::string out;
    for (std::size_t at = 0;;) {
      const std::size_t found = piece.find(pair.search, at);
      if (found == std::string::npos) {
        out += piece.substr(at);
        break;
      }
      out += piece.substr(at, found - at) + pair.replacement;
      at = found + pair.search.size();
    }
    piece = out;
  }
  return piece;
}

struct ChainCase {
  const char* name;
  std::string piece;
  std::vector<Pair> pairs;
  std::string expected;
};
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class PieceRewriterCases : public ::testing::TestWithParam<ChainCase> {};

TEST_P(PieceRewriterCases, AppliesPairsInOrder) {
  PieceRewriter rewriter(GetParam().pairs);
  const auto result = rewriter.rewrite(GetParam().piece);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Substitute, PieceRewriterCases,
    ::testing::Values(
        ChainCase{"LaterPairSeesEarlierOutput", "a", {{"a", "b"}, {"b", "c"}}, "c"},
        ChainCase{"EarlierPairNeverSeesLaterOutput", "a", {{"b", "c"}, {"a", "b"}}, "b"},
        ChainCase{"KeyBornAcrossInsertedBorder", "xAB", {{"x", "abcd"}, {"dAB", "!"}}, "abc!"},
        ChainCase{"KeyBornByDeletion", "abXcd", {{"X", ""}, {"bc", "-"}}, "a-d"},
        ChainCase{"PairTwiceAppliesTwice", "aaaa", {{"aa", "a"}, {"aa", "a"}}, "a"},
        ChainCase{"SharedKeyDifferentLengths",
                  "abcdefg",
                  {{"abcdX", "1"}, {"abcde", "2"}, {"ab", "3"}, {"a", "4"}},
                  "2fg"},
        ChainCase{
            "EmptyAndIdentityPairsIgnored", "abc", {{"", "x"}, {"b", "b"}, {"c", "d"}}, "abd"},
        // More replacements than are listed one by one: the whole piece is scanned again.
        ChainCase{"ManyReplacementsThenAChainedPair",
                  std::string(5000, 'a'),
                  {{"a", "ab"}, {"ba", "X"}},
                  std::string("a").append(4999, 'X').append("b")},
        ChainCase{"NothingMatchesKeepsThePiece", "hello", {{"xyz", "1"}, {"q", "2"}}, "hello"}),
    test_support::CaseName());

TEST(PieceRewriter, AgreesWithPairsAppliedInOrderOnRandomCases) {
  std::mt19937 random(20261213);
  auto text = [&](std::size_t max) {
    std::string s(random() % (max + 1), ' ');
    for (char& c : s) c = "ab\x83\x41"[random() % 4];
    return s;
  };
  for (int round = 0; round < 2000; ++round) {
    std::vector<Pair> pairs(random() % 12);
    for (Pair& pair : pairs) pair = {text(5), text(6)};
    // The sample moves keys off the start of the search texts; results must not change.
    PieceRewriter rewriter(pairs, text(200));
    for (int piece_number = 0; piece_number < 3; ++piece_number) {
      const std::string piece = text(40);
      const auto result = rewriter.rewrite(piece);
      ASSERT_TRUE(result.has_value());
      ASSERT_EQ(std::string(*result), apply_in_order(piece, pairs)) << "round " << round;
    }
  }
}

TEST(PieceRewriter, RefusesAPieceThatOutgrowsTheLimit) {
  const std::string longer(254, 'a');
  PieceRewriter rewriter(std::vector<Pair>(5, Pair{"a", longer}));
  EXPECT_FALSE(rewriter.rewrite(std::string(1023, 'a')).has_value());
  EXPECT_EQ(rewriter.rewrite("b"), "b");
}

TEST(PieceRewriter, HoldsTheGivenLimitAtEveryStep) {
  // "ab" grows to 8 bytes, then shrinks to 2: the 8-byte step decides.
  PieceRewriter rewriter(std::vector<Pair>{{"a", "aaaaaaa"}, {"aaaaaaa", "a"}});
  EXPECT_EQ(rewriter.rewrite("ab", 8), "ab");
  EXPECT_FALSE(rewriter.rewrite("ab", 7).has_value());
  EXPECT_EQ(rewriter.rewrite("b", 1), "b");
}

}  // namespace
}  // namespace okikae
