// What each part of the engine says holding pairs costs it (`bytes_for`), against the bytes
// it really takes from the allocator (counting_new.cpp), and what a run holds in its budget.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "batch/held_pairs.hpp"
#include "common/limits.hpp"
#include "common/pair_list.hpp"
#include "memory/counting_new.hpp"
#include "substitute/mark_set.hpp"
#include "substitute/pair_index.hpp"
#include "substitute/pair_queue.hpp"
#include "substitute/piece_rewriter.hpp"
#include "substitute/unit_replacer.hpp"
#include "substitute/units.hpp"

namespace okikae {
namespace {

using test_only::AllocationCount;

// Pairs as a dictionary has them: search and replacement texts of 2 to 16 letters, or, with
// `one_byte`, search texts of one byte and replacements of 1 to 4.
PairList random_pairs(std::size_t count, bool one_byte, unsigned seed = 1) {
  std::mt19937 random(seed);
  const auto text = [&](std::size_t least, std::size_t most) {
    std::string bytes(least + random() % (most - least + 1), ' ');
    for (char& byte : bytes) byte = static_cast<char>('a' + random() % 26);
    return bytes;
  };
  PairList pairs;
  for (std::size_t i = 0; i < count; ++i) {
    if (one_byte)
      pairs.add(std::string(1, static_cast<char>(random() % 256)), text(1, 4));
    else
      pairs.add(text(2, 16), text(2, 16));
  }
  return pairs;
}

std::size_t text_bytes(const PairList& pairs) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i)
    bytes += pairs[i].search.size() + pairs[i].replacement.size();
  return bytes;
}

// A text like prose to sample: words of letters.
std::string sample_text() {
  std::mt19937 random(7);
  std::string text;
  while (text.size() < 64 * 1024) {
    for (std::size_t i = 2 + random() % 8; i > 0; --i)
      text += static_cast<char>('a' + random() % 26);
    text += random() % 12 == 0 ? '\n' : ' ';
  }
  return text;
}

// Each part at two sizes: what it takes never passes what it says, and what it says one
// pair more costs is within twice what one pair more really costs.
void expect_priced(const char* part, std::size_t small, std::size_t large,
                   std::ptrdiff_t taken_small, std::ptrdiff_t taken_large, std::size_t said_small,
                   std::size_t said_large) {
  EXPECT_LE(taken_small, static_cast<std::ptrdiff_t>(said_small)) << part << " of " << small;
  EXPECT_LE(taken_large, static_cast<std::ptrdiff_t>(said_large)) << part << " of " << large;
  const double said = static_cast<double>(said_large - said_small) / double(large - small);
  const double taken = static_cast<double>(taken_large - taken_small) / double(large - small);
  EXPECT_LE(said, 2 * taken + 1) << part << ": says " << said << " a pair, takes " << taken;
}

TEST(HeldBytes, PairListTakesAtMostWhatItSays) {
  std::ptrdiff_t taken[2];
  std::size_t said[2];
  const std::size_t sizes[2] = {1000, 200000};
  for (int i = 0; i < 2; ++i) {
    const PairList source = random_pairs(sizes[i], false);
    const AllocationCount count;
    PairList copy;
    for (std::size_t p = 0; p < source.size(); ++p)
      copy.add(source[p].search, source[p].replacement);
    taken[i] = count.held();
    said[i] = PairList::bytes_for(copy.size(), text_bytes(copy));
  }
  expect_priced("PairList", sizes[0], sizes[1], taken[0], taken[1], said[0], said[1]);
}

TEST(HeldBytes, QueueAndMarksTakeWhatTheySay) {
  for (const std::size_t size : {1u, 64u, 4097u, 300000u}) {
    const AllocationCount count;
    const PairQueue queue(size);
    EXPECT_EQ(count.held(), static_cast<std::ptrdiff_t>(PairQueue::bytes_for(size))) << size;
    const AllocationCount marks_count;
    const MarkSet marks(size);
    EXPECT_EQ(marks_count.held(), static_cast<std::ptrdiff_t>(MarkSet::bytes_for(size))) << size;
  }
}

// A unit's pass for `members` pairs of 1-byte search texts (distinct bytes), or of longer
// ones with distinct first two bytes, the first among eight, so that 257 members keep the
// largest table by them and the largest table of prefix runs for their count.
TEST(HeldBytes, UnitReplacerTakesAtMostWhatItSays) {
  for (const bool one_byte : {true, false}) {
    std::ptrdiff_t taken[2];
    std::size_t said[2];
    const std::size_t sizes[2] = {8, one_byte ? std::size_t{256} : std::size_t{257}};
    for (int i = 0; i < 2; ++i) {
      PairList members;
      for (std::size_t m = 0; m < sizes[i]; ++m) {
        std::string search;
        if (!one_byte) search.push_back(static_cast<char>(0x81 + m % 8));
        search.push_back(static_cast<char>(one_byte ? m : m / 8));
        if (!one_byte) search.append(m % 14, 'q');
        members.add(search, "abcd");
      }
      const AllocationCount count;
      auto replacer = std::make_unique<UnitReplacer>(PairSpan(members));
      // In a plan the replacers share one heap block: this one's own is not its cost.
      taken[i] = count.held() - static_cast<std::ptrdiff_t>(kHeapBlockOverhead);
      said[i] = UnitReplacer::bytes_for(sizes[i], one_byte);
    }
    expect_priced(one_byte ? "UnitReplacer, 1-byte texts" : "UnitReplacer", sizes[0], sizes[1],
                  taken[0], taken[1], said[0], said[1]);
  }
}

TEST(HeldBytes, PairIndexTakesAtMostWhatItSaysWhileBuilt) {
  const std::string sample = sample_text();
  for (const bool one_byte : {true, false}) {
    std::ptrdiff_t taken[2];
    std::size_t said[2];
    const std::size_t sizes[2] = {2000, 200000};
    for (int i = 0; i < 2; ++i) {
      const PairList pairs = random_pairs(sizes[i], one_byte);
      std::size_t wide = 0;
      for (std::size_t p = 0; p < pairs.size(); ++p) wide += pairs[p].search.size() >= 4;
      const AllocationCount count;
      { const PairIndex index(pairs, sample); }
      taken[i] = count.peak();
      said[i] = PairIndex::bytes_for(sizes[i], wide);
    }
    expect_priced("PairIndex", sizes[0], sizes[1], taken[0], taken[1], said[0], said[1]);
  }
}

// The plan's own tables: every unit applied directly and pair by pair, so that it builds no
// index and no unit's pass.
TEST(HeldBytes, PlanTablesTakeAtMostWhatTheySay) {
  for (const bool one_byte : {true, false}) {
    std::ptrdiff_t taken[2];
    std::size_t said[2];
    const std::size_t sizes[2] = {1000, 200000};
    for (int i = 0; i < 2; ++i) {
      PairList pairs = random_pairs(sizes[i], one_byte);
      const std::size_t units = cut_units(pairs).size();
      const AllocationCount count;
      const auto plan = std::make_shared<const RewritePlan>(
          std::move(pairs), std::string_view{},
          EngineChoices{.way = Strategy::kDirect, .pass = UnitPass::kNever});
      taken[i] = count.held();
      said[i] = RewritePlan::bytes_for(plan->pair_count(), units);
    }
    expect_priced("RewritePlan", sizes[0], sizes[1], taken[0], taken[1], said[0], said[1]);
  }
}

// As many pairs as the budget holds, counted by HeldCost, really fit it: read, planned for
// the sample and given a rewriter for every thread and the reading one (the pieces those
// rewrite are another matter, not the pairs'). Prints the figures README and CODEMAP quote.
TEST(HeldCost, PairsItHoldsFitTheBudget) {
  const std::string sample = sample_text();
  for (const bool one_byte : {false, true}) {
    const PairList all = random_pairs(1'000'000, one_byte, 3);
    HeldCost cost;
    std::size_t held = 0;
    while (held < all.size() && cost.bytes_with(all[held].search.size(),
                                                all[held].replacement.size()) <= kHeldPairsBudget) {
      cost.add(all[held].search.size(), all[held].replacement.size());
      ++held;
    }
    ASSERT_LT(held, all.size());
    HeldCost one;
    one.add(all[0].search.size(), all[0].replacement.size());
    PairList pairs;
    for (std::size_t i = 0; i < held; ++i) pairs.add(all[i].search, all[i].replacement);
    // Besides its texts, what one more pair costs on average past the first.
    const std::size_t first_texts = all[0].search.size() + all[0].replacement.size();
    const double per_pair =
        static_cast<double>(cost.bytes() - one.bytes() - (text_bytes(pairs) - first_texts)) /
        static_cast<double>(held - 1);
    std::printf("held in %zu MiB: %zu pairs %s, %.0f bytes a pair besides its texts\n",
                kHeldPairsBudget >> 20, held,
                one_byte ? "with search texts of one byte and replacements of 1 to 4"
                         : "of texts of 2 to 16 bytes",
                per_pair);
    std::fflush(stdout);
    const AllocationCount count;
    {
      PairList copy;
      for (std::size_t i = 0; i < held; ++i) copy.add(pairs[i].search, pairs[i].replacement);
      const auto plan = std::make_shared<const RewritePlan>(std::move(copy), sample);
      std::vector<std::unique_ptr<PieceRewriter>> rewriters;
      for (unsigned i = 0; i < kMostThreads + 1; ++i)
        rewriters.push_back(std::make_unique<PieceRewriter>(plan));
    }
    EXPECT_LE(count.peak(), static_cast<std::ptrdiff_t>(cost.bytes())) << held << " pairs";
  }
}

}  // namespace
}  // namespace okikae
