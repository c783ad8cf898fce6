#include "substitute/engine_costs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/model.hpp"
#include "substitute/piece_rewriter.hpp"

namespace okikae {
namespace {

using engine_costs::direct_steps;
using engine_costs::index_over_budget;
using engine_costs::index_pays;
using engine_costs::kIndexShareDenominator;
using engine_costs::kKeyByteSteps;
using engine_costs::kScanFixedBytes;
using engine_costs::rescan_pays;
using engine_costs::unit_steps;

TEST(EngineCosts, UnitsCostTheirPairsOrOnePass) {
  EXPECT_EQ(unit_steps(5, false), 5u);
  EXPECT_EQ(unit_steps(300, true), engine_costs::kUnitPassSteps);
  EXPECT_EQ(direct_steps(3, 100, 2), 3 * (100 + 2 * kScanFixedBytes));
}

// The choices made from counts, each at the edge where it turns.
TEST(EngineCosts, CountedChoicesTurnAtTheirShares) {
  // The last byte leads until more than 8 misses, and one per 32 bytes searched.
  EXPECT_FALSE(engine_costs::last_byte_too_common(8, 31));
  EXPECT_TRUE(engine_costs::last_byte_too_common(9, 31));
  EXPECT_FALSE(engine_costs::last_byte_too_common(9, 32));
  // A middle byte is tested past 8 wrong places, and one per 16 places tested.
  EXPECT_FALSE(engine_costs::ends_too_common(8, 15));
  EXPECT_TRUE(engine_costs::ends_too_common(9, 15));
  EXPECT_FALSE(engine_costs::ends_too_common(9, 16));
  // A byte at one place in 32 of the sample, or more often, is common.
  EXPECT_TRUE(engine_costs::byte_too_common(2048, 65536));
  EXPECT_FALSE(engine_costs::byte_too_common(2047, 65536));
  // A key's cost: how often its window stands in the sample, plus one, times its sharers.
  EXPECT_EQ(engine_costs::key_cost(0, 3), 3u);
  EXPECT_EQ(engine_costs::key_cost(4, 3), 15u);
  EXPECT_EQ(engine_costs::kMostPrefilteredKeys, 4096u);
}

// Each decision at the edge where it turns: one step either side.
TEST(EngineCosts, DecisionsTurnWhereTheCostsMeet) {
  // Decision 0: one key width, a sweep of 1 step a byte: the scan through the prefilter costs
  // 1 + share × (candidate + probe) steps a byte against the plain scan's one probe.
  const double meet = static_cast<double>(kKeyByteSteps - 1) /
                      static_cast<double>(engine_costs::kCandidateSteps + kKeyByteSteps);
  EXPECT_TRUE(engine_costs::prefilter_pays(1, meet * 0.999, 1));
  EXPECT_FALSE(engine_costs::prefilter_pays(1, meet * 1.001, 1));

  // Decision 1: 1000 bytes in 10 lines, 2 key widths: the key scan is 20000 steps; the
  // direct scans spared are spared_a_byte × (1000 + 10 × fixed).
  const double even = 2.0 * kKeyByteSteps * 1000 / (1000 + 10 * kScanFixedBytes);
  EXPECT_FALSE(index_pays(even * 0.999, 2.0 * kKeyByteSteps, 1000, 10));
  EXPECT_TRUE(index_pays(even * 1.001, 2.0 * kKeyByteSteps, 1000, 10));
  EXPECT_FALSE(
      index_pays(1e9, 2.0 * kKeyByteSteps, 0, 0));  // nothing spared where nothing is scanned

  // Decision 2: a 1000-byte piece, 1 key width, units of 40 steps a byte in all: the budget
  // is the key scan (1000 work) plus half of 40 × (1000 + fixed) steps.
  const std::size_t share = 40 * (1000 + kScanFixedBytes) / kIndexShareDenominator / kKeyByteSteps;
  EXPECT_FALSE(index_over_budget(1000 + share, 1, 40, 1000));
  EXPECT_TRUE(index_over_budget(1000 + share + 1, 1, 40, 1000));

  // Decision 3: rescanning 100 bytes with 2 key widths is 2000 steps; the units left cost
  // steps × (bytes + fixed).
  const std::uint64_t bytes = 2000 / 2 - kScanFixedBytes;  // units of 2 steps: 2000 exactly
  EXPECT_FALSE(rescan_pays(100, 2, 2, bytes));
  EXPECT_TRUE(rescan_pays(100, 2, 2, bytes + 1));
  EXPECT_TRUE(rescan_pays(99, 2, 2, bytes));
}

// The rewriter leaves the indexed way where the model says, and the bytes stay those of the
// pairs applied in order.
TEST(EngineCosts, TheIndexedWayGoesDirectWhereTheModelSays) {
  struct Row {
    const char* name;
    std::vector<Pair> pairs;
    std::string sample;
    std::string piece;
    std::string expected;
    bool over_budget;          // the index's work passes its budget
    bool direct_after_change;  // a change makes the rescan dearer than the units left
  };
  // A chain a→b, b→c, …: one change of every byte of a long piece, then few units left:
  // scanning the whole piece again costs more than applying them.
  std::vector<Pair> chain;
  for (char c = 'a'; c < 'e'; ++c) chain.push_back({std::string(1, c), std::string(1, c + 1)});
  // 62 pairs sharing the key "ab" (the sample holds each of their other 2-byte windows 100
  // times, far more than the 62 texts sharing "ab", and "ab" never), one of which occurs, on a
  // short piece: they cannot interact, so directly they cost one unit pass, and checking each
  // of them where the key stands passes the index's budget.
  std::vector<Pair> shared_key;
  std::string shared_sample;
  for (const char c :
       std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) {
    shared_key.push_back({std::string("ab").append(1, c), "Q"});
    for (int time = 0; time < 100; ++time)
      shared_sample.append(1, 'b').append(1, c).append(1, '\n');
  }
  // A chain as long as 60 units: a change of a few bytes is cheaper to rescan.
  std::vector<Pair> long_chain;
  for (int i = 0; i < 60; ++i)
    long_chain.push_back({std::string("<").append(std::to_string(i)).append(">"),
                          std::string("<").append(std::to_string(i + 1)).append(">")});
  const std::vector<Row> rows = {
      {"chain over a long piece", chain, "a", std::string(1000, 'a'), std::string(1000, 'e'), false,
       true},
      {"one key shared by many pairs", shared_key, shared_sample, "abz", "Q", true, false},
      {"a small change, many units left", long_chain, "<0>", std::string(600, '-').append("<0>"),
       std::string(600, '-').append("<60>"), false, false},
  };
  for (const Row& row : rows) {
    test_only::EngineCounts counts;
    PieceRewriter rewriter(
        row.pairs, row.sample,
        {.way = Strategy::kIndexed, .pass = UnitPass::kFromEight, .counts = &counts});
    EXPECT_EQ(rewriter.rewrite(row.piece), row.expected) << row.name;
    EXPECT_EQ(counts.indexed_pieces, 1u) << row.name;
    EXPECT_EQ(counts.over_budget > 0, row.over_budget) << row.name;
    EXPECT_EQ(counts.direct_after_change > 0, row.direct_after_change) << row.name;
  }
}

// Text the index pays on (no unit in it) and text it does not (most units in every piece):
// whichever comes first, a rewriter that chooses its way must change it when the other comes.
TEST(EngineCosts, TheWayIsJudgedAgainAsThePiecesGo) {
  // 80 pairs in units of one each (every later search text overlaps "a", the replacement).
  std::vector<Pair> pairs;
  std::string dense;
  for (char c = '!'; c < '!' + 80; ++c) {
    if (c == 'a') continue;
    pairs.push_back({std::string(1, 'a').append(1, c), "a"});
    dense.append(1, 'a').append(1, c);
  }
  const std::string sparse(100, 'z');
  struct Row {
    const char* name;
    const std::string& first;
    const std::string& then;
    std::size_t then_pieces;
  };
  // Going direct, one piece in 16 is tallied, so the way changes within 16 × 256 pieces.
  for (const Row& row : {Row{"sparse, then dense", sparse, dense, 1000},
                         Row{"dense, then sparse", dense, sparse, 16 * 2 * 256}}) {
    test_only::EngineCounts counts;
    PieceRewriter rewriter(pairs, row.first, {.counts = &counts});
    std::size_t pieces = 0, indexed_first = 0;
    for (const std::string* piece : {&row.first, &row.then}) {
      const std::size_t count = piece == &row.first ? 300 : row.then_pieces;
      std::optional<std::string> expected;
      for (const Pair& pair : pairs)
        expected = model::replace_every(expected ? *expected : *piece, pair.search,
                                        pair.replacement, kMaxRewrittenPiece);
      for (std::size_t i = 0; i < count; ++i, ++pieces)
        ASSERT_EQ(rewriter.rewrite(*piece), *expected) << row.name << ", piece " << pieces;
      if (piece == &row.first) indexed_first = counts.indexed_pieces;
    }
    const bool sparse_first = &row.first == &sparse;
    // The first text went its own way throughout; the other text changed it within two
    // judgements, and it stays changed.
    EXPECT_EQ(indexed_first, sparse_first ? 300u : 0u) << row.name;
    const std::uint64_t before = counts.indexed_pieces;
    ASSERT_TRUE(rewriter.rewrite(row.then).has_value());
    EXPECT_EQ(counts.indexed_pieces - before, sparse_first ? 0u : 1u) << row.name;
    if (sparse_first) {
      EXPECT_LT(counts.indexed_pieces, 300u + 2 * 256) << row.name;
    }
  }
}

}  // namespace
}  // namespace okikae
