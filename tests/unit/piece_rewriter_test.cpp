#include "substitute/piece_rewriter.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/random_text.hpp"
#include "support/case_name.hpp"
#include "support/engine_choices.hpp"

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
  for (const auto& choice : test_support::kEveryChoice) {
    if (!choice.supported()) continue;  // a prefilter form this processor lacks
    PieceRewriter rewriter(GetParam().pairs, {}, choice.with(nullptr));
    const auto result = rewriter.rewrite(GetParam().piece);
    ASSERT_TRUE(result.has_value()) << choice.name;
    EXPECT_EQ(*result, GetParam().expected) << choice.name;
  }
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
        // The last of more replacements than are listed brings in a later pair's key; the
        // chain of pairs after it, a unit each, makes scanning the whole piece again pay.
        ChainCase{"KeyBroughtInPastTheListedReplacements", std::string(5000, 'a') + "q",
                  [] {
                    const auto z = [](int number) {
                      std::string text(1, 'Z');
                      text += std::to_string(number);
                      return text;
                    };
                    std::vector<Pair> pairs{{"a", "b"}};
                    for (int i = 0; i < 40; ++i) pairs.push_back({z(i), z(i + 1)});
                    pairs.push_back({"bq", "!"});
                    return pairs;
                  }(),
                  std::string(4999, 'b') + "!"},
        ChainCase{"NothingMatchesKeepsThePiece", "hello", {{"xyz", "1"}, {"q", "2"}}, "hello"},
        // Pairs of equal lengths, taken in place once the rewriter holds the text: each sees
        // what the one before wrote, and keys they bring in are found.
        ChainCase{"EqualLengthChain",
                  "k0k0-k0k0",
                  {{"k0", "k1"}, {"k1", "k2"}, {"-", "+"}, {"k2", "k3"}, {"3+", "5="}},
                  "k3k5=k3k3"},
        ChainCase{"EqualLengthAfterAChangeOfLength",
                  "abcabc",
                  {{"b", "xx"}, {"xx", "yz"}, {"zc", "cz"}, {"cza", "Q"}},
                  "ayQycz"},
        // A text looked for in vain is looked for again once a pair in place brings it in.
        ChainCase{"EqualLengthBringsBackATextNotFound",
                  "xab",
                  {{"x", "yy"}, {"zc", "Q"}, {"ab", "zc"}, {"zc", "R"}},
                  "yyR"}),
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

// How the random pairs of a table row are made.
enum class PairKind {
  kAnyText,  // texts of the row's alphabet
  kUnits,    // runs of pairs that cannot interact, of eight pairs and more, among others
};

struct RandomCase {
  const char* name;
  PairKind kind;
  const char* alphabet;  // bytes the texts are made of
  std::size_t longest_search;
};
void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.name; }

class PieceRewriterRandom : public ::testing::TestWithParam<RandomCase> {};

// Random pairs and pieces of one row, the same under every choice of the engine.
struct RandomRound {
  std::vector<Pair> pairs;
  std::string sample;
  std::vector<std::string> pieces;
  std::size_t limit;
};

RandomRound random_round(const RandomCase& c, model::RandomText& r) {
  const std::string_view alphabet = c.alphabet;
  auto text = [&](std::size_t min, std::size_t max) {
    std::string s(min + r.below(max - min + 1), ' ');
    for (char& byte : s) byte = alphabet[r.below(alphabet.size())];
    return s;
  };
  RandomRound round;
  std::vector<std::string> tokens;
  if (c.kind == PairKind::kUnits) {
    // A unit or two, with interacting pairs before, between and after them.
    for (int part = 0; part < 5; ++part) {
      if (part % 2 == 1) {
        for (auto& [search, replacement] : r.unit_pairs()) {
          tokens.push_back(search);
          round.pairs.push_back({std::move(search), std::move(replacement)});
        }
      } else {
        for (std::size_t i = r.below(4); i > 0; --i)
          round.pairs.push_back({text(1, c.longest_search), text(0, 4)});
      }
    }
    for (int i = 0; i < 3; ++i) tokens.push_back(text(1, 3));
  }
  // Now and then a limit that some pieces outgrow.
  round.limit = r.chance(4) ? 40 + r.below(400) : kMaxRewrittenPiece;
  for (std::size_t i = r.below(24); c.kind == PairKind::kAnyText && i > 0; --i)
    round.pairs.push_back({text(0, c.longest_search), text(0, 6)});
  // The sample moves keys off the start of the search texts; results must not change.
  round.sample = tokens.empty() ? text(0, 200) : r.line_of(tokens, r.below(300));
  for (int piece = 0; piece < 3; ++piece)
    round.pieces.push_back(tokens.empty() ? text(0, 40) : r.line_of(tokens, r.below(700)));
  return round;
}

// A small alphabet makes pairs that interact; a larger one makes runs of pairs that cannot,
// which are applied in one pass. Every choice of the engine must give the same bytes, and
// where pairs form units of eight and more, the forced pass must really run.
TEST_P(PieceRewriterRandom, AgreesWithPairsAppliedInOrder) {
  const RandomCase& c = GetParam();
  for (const auto& choice : test_support::kEveryChoice) {
    if (!choice.supported()) continue;  // a prefilter form this processor lacks
    model::RandomText r(20261213);
    test_only::EngineCounts counts;
    for (int round_number = 0; round_number < 400; ++round_number) {
      const RandomRound round = random_round(c, r);
      PieceRewriter rewriter(round.pairs, round.sample, choice.with(&counts));
      for (const std::string& piece : round.pieces) {
        const auto result = rewriter.rewrite(piece, round.limit);
        const auto expected = apply_in_order_within(piece, round.pairs, round.limit);
        ASSERT_EQ(result.has_value(), expected.has_value())
            << choice.name << ", round " << round_number;
        if (result) {
          ASSERT_EQ(std::string(*result), *expected) << choice.name << ", round " << round_number;
        }
      }
    }
    const bool passes_expected = c.kind == PairKind::kUnits && choice.pass != UnitPass::kNever;
    if (choice.pass == UnitPass::kNever || passes_expected) {
      EXPECT_EQ(counts.unit_passes > 0, passes_expected) << choice.name;
    }
    if (choice.way != Strategy::kChoose) {
      EXPECT_EQ(counts.indexed_pieces > 0, choice.way == Strategy::kIndexed) << choice.name;
    }
  }
}

// The same rounds with every piece in one stream surveyed once: pieces without a key place
// are handed back untouched, the others probed only at their places, keys running over a
// piece's end ignored; the bytes must be those of each piece alone.
TEST_P(PieceRewriterRandom, AgreesUnderASurveyOfItsPieces) {
  const RandomCase& c = GetParam();
  for (const auto& choice : test_support::kEveryChoice) {
    if (!choice.supported()) continue;  // a prefilter form this processor lacks
    model::RandomText r(20261215);
    test_only::EngineCounts counts;
    for (int round_number = 0; round_number < 400; ++round_number) {
      const RandomRound round = random_round(c, r);
      PieceRewriter rewriter(round.pairs, round.sample, choice.with(&counts));
      std::string stream;
      for (const std::string& piece : round.pieces) stream += piece;
      const PieceRewriter::Survey survey(rewriter, stream);
      std::size_t at = 0;
      for (const std::string& piece : round.pieces) {
        const auto result =
            rewriter.rewrite(std::string_view(stream).substr(at, piece.size()), round.limit);
        at += piece.size();
        const auto expected = apply_in_order_within(piece, round.pairs, round.limit);
        ASSERT_EQ(result.has_value(), expected.has_value())
            << choice.name << ", round " << round_number;
        if (result) {
          ASSERT_EQ(std::string(*result), *expected) << choice.name << ", round " << round_number;
        }
      }
    }
    if (choice.way == Strategy::kIndexed && choice.sweep == KeySweep::kWholeBatch &&
        c.kind != PairKind::kUnits) {
      // Every piece of the units' rounds holds some key; the others' often none.
      EXPECT_GT(counts.surveyed_untouched, 0u) << choice.name;
    } else if (choice.way == Strategy::kDirect || choice.sweep == KeySweep::kPerPiece) {
      EXPECT_EQ(counts.surveyed_untouched, 0u) << choice.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Substitute, PieceRewriterRandom,
    ::testing::Values(RandomCase{"Interacting", PairKind::kAnyText, "ab\x83\x41", 5},
                      RandomCase{"Grouped", PairKind::kAnyText, "abcdefghij\x82\x83", 3},
                      RandomCase{"Units", PairKind::kUnits, "abcz\x82\x83", 4}),
    test_support::CaseName());

// Units of one to ten pairs over many blocks of the table by which a pair's unit is found,
// the pairs that occur far apart in the list, and search texts several pairs share: the
// first of them replaces, the later ones find the text gone, and a text brought back by a
// replacement is found again.
TEST(PieceRewriter, FindsTheUnitsOfPairsFarApartAndSharedSearches) {
  const auto text = [](char first, int number, char last) {
    std::string made(1, first);
    made += std::to_string(number);
    made += last;
    return made;
  };
  std::vector<Pair> pairs;
  for (int i = 0; i < 900; ++i) {
    if (i % 7 == 3 || i % 11 == 0) pairs.push_back({"\x01", "-"});  // one byte: a unit cut
    pairs.push_back({text('k', i % 250, ';'), text('v', i, ',')});
    if (i == 400) pairs.push_back({"v3,", "k3;"});  // brings a shared search text back
  }
  const std::string piece = "k3;\x01k249;k120;k7;xk3;k0;k1;k2;k200;k77;k5;k5;k248;\x01";
  const auto expected = apply_in_order_within(piece, pairs, kMaxRewrittenPiece);
  ASSERT_TRUE(expected.has_value());
  for (const auto& choice : test_support::kEveryChoice) {
    PieceRewriter rewriter(pairs, piece, choice.with(nullptr));
    for (int twice = 0; twice < 2; ++twice) {
      const auto result = rewriter.rewrite(piece);
      ASSERT_TRUE(result.has_value()) << choice.name;
      EXPECT_EQ(*result, *expected) << choice.name;
    }
  }
}

// A survey lists at most kMostSurveyPlaces places: the pieces past them are scanned alone.
// Once it ends, the same bytes changed are scanned afresh, never by its places.
TEST(PieceRewriter, SurveyBeyondItsPlacesAndAfterItEnds) {
  const std::vector<Pair> pairs = {{"q", "Q"}, {"ab", "c"}, {"wxyz", "W"}, {"cW", "!"}};
  std::string stream;
  for (std::size_t i = 0; stream.size() < 6 * PieceRewriter::kMostSurveyPlaces; ++i)
    stream += i % 3 == 0 ? "..q.ab.wxyz" : i % 3 == 1 ? "........" : "abwxyzq";
  const auto piece_at = [](std::size_t i) { return std::pair<std::size_t, std::size_t>{i * 9, 9}; };
  for (const auto& choice : test_support::kEveryChoice) {
    if (!choice.supported()) continue;  // a prefilter form this processor lacks
    PieceRewriter rewriter(pairs, {}, choice.with(nullptr));
    std::string copy = stream;
    {
      const PieceRewriter::Survey survey(rewriter, copy);
      for (std::size_t i = 0; (i + 1) * 9 <= copy.size(); ++i) {
        const auto [at, size] = piece_at(i);
        const std::string piece = copy.substr(at, size);
        const auto result = rewriter.rewrite(std::string_view(copy).substr(at, size));
        ASSERT_TRUE(result.has_value()) << choice.name;
        ASSERT_EQ(std::string(*result), apply_in_order(piece, pairs)) << choice.name << " " << i;
      }
    }
    copy.replace(0, 9, "q.ab.wxyz");
    const auto result = rewriter.rewrite(std::string_view(copy).substr(0, 9));
    ASSERT_TRUE(result.has_value()) << choice.name;
    EXPECT_EQ(*result, apply_in_order("q.ab.wxyz", pairs)) << choice.name;
  }
}

// Pieces of a survey asked out of order, an earlier one after a later: each is still probed
// at its own places.
TEST(PieceRewriter, SurveyedPiecesAskedOutOfOrder) {
  const std::vector<Pair> pairs = {{"q", "Q"}, {"ab", "c"}};
  const std::string stream = "..q.ab.q.xxxxxxxxxab.q..q.";
  const std::pair<std::size_t, std::size_t> pieces[] = {{18, 8}, {0, 9}, {9, 9}, {0, 9}};
  for (const auto& choice : test_support::kEveryChoice) {
    if (!choice.supported()) continue;  // a prefilter form this processor lacks
    PieceRewriter rewriter(pairs, {}, choice.with(nullptr));
    const PieceRewriter::Survey survey(rewriter, stream);
    for (const auto& [at, size] : pieces) {
      const std::string_view piece = std::string_view(stream).substr(at, size);
      const auto result = rewriter.rewrite(piece);
      ASSERT_TRUE(result.has_value()) << choice.name;
      EXPECT_EQ(std::string(*result), apply_in_order(std::string(piece), pairs))
          << choice.name << ", the piece at " << at;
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
