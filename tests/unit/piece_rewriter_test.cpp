#include "substitute/piece_rewriter.hpp"

#include <gtest/gtest.h>

#include <optional>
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

// Every pair applied in order as above, but nullopt once a pair that lengthens the piece
// would leave it longer than `limit`.
std::optional<std::string> apply_in_order_within(std::string piece, const std::vector<Pair>& pairs,
                                                 std::size_t limit) {
  for (const Pair& pair : pairs) {
    std::string next = apply_in_order(piece, {pair});
    if (next.size() > limit && pair.replacement.size() > pair.search.size() && next != piece)
      return std::nullopt;
    piece = std::move(next);
  }
  return piece;
}

struct RandomCase {
  const char* name;
  const char* alphabet;  // bytes the texts are made of
  std::size_t longest_search;
  Strategy strategy;
};
void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.name; }

class PieceRewriterRandom : public ::testing::TestWithParam<RandomCase> {};

// A small alphabet makes pairs that interact; a larger one makes runs of pairs that cannot,
// which are applied in one pass. Both ways of meeting the pairs must give the same bytes.
TEST_P(PieceRewriterRandom, AgreesWithPairsAppliedInOrder) {
  const RandomCase& c = GetParam();
  const std::string_view alphabet = c.alphabet;
  std::mt19937 random(20261213);
  auto text = [&](std::size_t min, std::size_t max) {
    std::string s(min + random() % (max - min + 1), ' ');
    for (char& byte : s) byte = alphabet[random() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 2000; ++round) {
    std::vector<Pair> pairs(random() % 24);
    for (Pair& pair : pairs) pair = {text(0, c.longest_search), text(0, 6)};
    const std::size_t limit = round % 4 == 0 ? 40 + random() % 40 : kMaxRewrittenPiece;
    // The sample moves keys off the start of the search texts; results must not change.
    PieceRewriter rewriter(pairs, text(0, 200), c.strategy);
    for (int piece_number = 0; piece_number < 3; ++piece_number) {
      const std::string piece = text(0, 40);
      const auto result = rewriter.rewrite(piece, limit);
      const auto expected = apply_in_order_within(piece, pairs, limit);
      ASSERT_EQ(result.has_value(), expected.has_value()) << "round " << round;
      if (result) {
        ASSERT_EQ(std::string(*result), *expected) << "round " << round;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Substitute, PieceRewriterRandom,
    ::testing::Values(RandomCase{"InteractingIndexed", "ab\x83\x41", 5, Strategy::kIndexed},
                      RandomCase{"InteractingDirect", "ab\x83\x41", 5, Strategy::kDirect},
                      RandomCase{"GroupedIndexed", "abcdefghij\x82\x83", 3, Strategy::kIndexed},
                      RandomCase{"GroupedDirect", "abcdefghij\x82\x83", 3, Strategy::kDirect},
                      RandomCase{"GroupedChosen", "abcdefghij\x82\x83", 3, Strategy::kChoose}),
    test_support::CaseName());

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
