// The tool's readers, engine and streams against the plain model on seeded random cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/limits.hpp"
#include "model/compare.hpp"
#include "model/random_text.hpp"
#include "support/case_name.hpp"
#include "support/engine_choices.hpp"

namespace okikae {
namespace {

using model::RandomText;

model::SourceCase random_source(RandomText& r, std::string bytes) {
  model::SourceCase source{std::move(bytes), {}, model::kNever};
  constexpr std::size_t kChunks[] = {1, 2, 3, 255, 1023, 1024};
  if (r.chance(3)) source.chunks = {r.pick(kChunks), 1};
  if (r.chance(8)) source.fail_at = r.below(source.bytes.size() + 2);
  return source;
}

// A reference file of units of eight pairs and more among pairs that interact, and the
// search texts of its units, which the input is made of.
std::string random_units_reference(RandomText& r, std::vector<std::string>& tokens) {
  std::string text;
  for (int part = 0; part < 3; ++part) {
    for (std::size_t i = r.below(3); i > 0; --i)
      text += r.bytes(1 + r.below(2)) + r.line_end() + r.bytes(r.below(3)) + "\n";
    if (part == 2) break;
    for (const auto& [search, replacement] : r.unit_pairs()) {
      tokens.push_back(search);
      text += search + (r.chance(2) ? "\r\n" : "\n") + replacement + "\n";
    }
  }
  return text;
}

std::string random_reference(RandomText& r) {
  std::string text;
  // Now and then many pairs, for the engine's index over them.
  const std::size_t lines = r.chance(4) ? r.below(80) : r.below(10);
  for (std::size_t i = 0; i < lines; ++i) {
    // Search texts short so that they match; now and then a line around a cut.
    const std::size_t length = r.chance(6) ? r.length_near({254, 255, 256, 510}) : r.below(3);
    text += r.bytes(length) + (i + 1 == lines && r.chance(3) ? "" : r.line_end());
  }
  return text;
}

TEST(Differential, ReadingAgreesWithTheModel) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    RandomText r(seed);
    constexpr std::size_t kBlocks[] = {2047, 2048, 4096, kReadBlock};
    const model::ReadingCase c{random_source(r, r.file(r.below(12), {254, 255, 256, 1022, 1023})),
                               r.pick(kBlocks)};
    const auto difference = model::compare_reading(c);
    ASSERT_FALSE(difference) << "seed " << seed << ": " << *difference;
  }
}

TEST(Differential, ReplaceAgreesWithTheModel) {
  for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
    RandomText r(seed);
    model::ReplaceCase c{r.bytes(r.length_near({20, 1023, 2046})), r.bytes(r.below(4)),
                         r.bytes(r.below(6))};
    if (r.chance(4)) c.limit = c.line.size() + r.below(64);
    const auto difference = model::compare_replace(c);
    ASSERT_FALSE(difference) << "seed " << seed << ": " << *difference;
  }
}

// A whole run: random input and reference files, read in random blocks and chunks, now and
// then failing, written through a random buffer into an output that may refuse.
model::RewriteCase random_rewrite(RandomText& r) {
  constexpr std::size_t kInputBlocks[] = {2047, 4096, kReadBlock};
  constexpr std::size_t kReferenceBlocks[] = {511, 4096};
  constexpr std::size_t kWriterBuffers[] = {1, 5, 4096};
  std::string reference, input;
  std::vector<std::string> tokens;
  if (r.chance(3)) {
    reference = random_units_reference(r, tokens);
    for (std::size_t lines = r.below(12); lines > 0; --lines)
      input += r.line_of(tokens, r.length_near({60, 1022, 1023, 1024, 3000})) + r.line_end();
  } else {
    reference = random_reference(r);
    input = r.file(r.below(8), {1022, 1023, 1024, 2046, 2047});
  }
  model::RewriteCase c{random_source(r, input), random_source(r, reference), r.pick(kInputBlocks),
                       r.pick(kReferenceBlocks), r.pick(kWriterBuffers)};
  if (r.chance(10)) c.sink_capacity = r.below(input.size() * 2 + 1);
  if (r.chance(2)) {
    // Small batches, so that several threads share even a short input.
    constexpr std::size_t kBatches[] = {1, 100, 1023, 4096};
    c.threads = 2 + static_cast<unsigned>(r.below(3));
    c.batch_bytes = r.pick(kBatches);
  }
  return c;
}

class DifferentialChoices : public ::testing::TestWithParam<test_support::ForcedChoices> {};

// The same random runs under every choice of the engine; where pairs form units, a forced
// pass must really run.
TEST_P(DifferentialChoices, RewriteAgreesWithTheModel) {
  const test_support::ForcedChoices& choice = GetParam();
  if (!choice.supported()) GTEST_SKIP() << "this processor lacks the prefilter form";
  test_only::EngineCounts counts;
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    RandomText r(seed);
    model::RewriteCase c = random_rewrite(r);
    c.engine = choice.with(&counts);
    const auto difference = model::compare_rewrite(c);
    ASSERT_FALSE(difference) << "seed " << seed << ": " << *difference;
  }
  EXPECT_EQ(counts.unit_passes > 0, choice.pass != UnitPass::kNever);
  if (choice.way != Strategy::kChoose) {
    EXPECT_EQ(counts.indexed_pieces > 0, choice.way == Strategy::kIndexed);
  }
}

INSTANTIATE_TEST_SUITE_P(Engine, DifferentialChoices,
                         ::testing::ValuesIn(test_support::kEveryChoice), test_support::CaseName());

TEST(Differential, RunawayGrowthAgreesWithTheModel) {
  // Three pairs turning "a" into 254 of it outgrow the longest piece, put in front of a
  // random run. The earlier pieces get no a's, which would only make the case slow.
  RandomText r(200);
  model::RewriteCase c = random_rewrite(r);
  std::replace(c.input.bytes.begin(), c.input.bytes.end(), 'a', 'b');
  std::erase(c.input.bytes, '\x1a');
  c.input.bytes += std::string(1023, 'a');
  std::string growth;
  for (int i = 0; i < 3; ++i) growth += "a\n" + std::string(254, 'a') + "\n";
  c.reference.bytes.insert(0, growth);
  c.input.fail_at = c.reference.fail_at = c.sink_capacity = model::kNever;
  const model::Rewrite expected = model::rewrite({c.input.bytes}, {c.reference.bytes});
  ASSERT_TRUE(expected.status == model::Status::kPieceTooLong) << "no piece outgrows the limit";
  const auto difference = model::compare_rewrite(c);
  ASSERT_FALSE(difference) << *difference;
}

TEST(Differential, RewriteAgreesWithTheModelWhereverTheHeldPairsEnd) {
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    RandomText r(seed);
    constexpr std::size_t kReferenceBlocks[] = {511, 512, 4096};
    model::RewriteCase c{random_source(r, r.file(1 + r.below(4), {20, 1022, 1023, 1024})),
                         random_source(r, random_reference(r)), 4096, r.pick(kReferenceBlocks),
                         4096};
    const std::size_t pairs = model::pairs_of(model::delivered(c.reference.bytes)).size();
    // Every place of the switch from held to streamed pairs: none held, some, all; set by
    // the memory budget, and on even seeds by the count of pairs held.
    for (std::size_t held = 0; held <= pairs; ++held) {
      if (seed % 2 == 0) {
        c.held_most_pairs = held;
      } else {
        c.held_budget = model::budget_holding(c.reference.bytes, held);
      }
      const auto difference = model::compare_rewrite(c);
      ASSERT_FALSE(difference) << "seed " << seed << ", " << held << " held: " << *difference;
    }
  }
}

// Streamed pairs across the end of the held ones and the end of the first chunk of streamed
// pairs (16,384 of them), chained both ways: pairs over the bytes a to c stand near both ends
// among pairs that never occur, so that one writes what a later one finds across an end, and
// another writes what only an earlier one would find.
TEST(Differential, StreamedChainsAcrossTheHeldPairsAndTheChunks) {
  constexpr std::size_t kHeld = 3, kChunk = 16 * 1024, kPairs = kHeld + 2 * kChunk + 8;
  const auto abc = [](RandomText& r, std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + r.below(3));
    return text;
  };
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    RandomText r(seed);
    std::vector<std::pair<std::string, std::string>> pairs(kPairs, {"#", "-"});
    for (std::size_t i = 0; i < kPairs; ++i) pairs[i].first += std::to_string(i);
    // Now and then none at an end, so that a pair may be the first to check a piece for long.
    for (const std::size_t end : {kHeld, kHeld + kChunk, kHeld + 2 * kChunk}) {
      for (std::size_t k = r.chance(2) ? 0 : 1 + r.below(6); k > 0; --k) {
        pairs[end - 3 + r.below(6)] = {abc(r, 1 + r.below(2)), abc(r, r.below(4))};
      }
    }
    std::string reference, input;
    for (const auto& [search, replacement] : pairs) {
      reference.append(search).append("\n").append(replacement).append("\n");
    }
    for (std::size_t lines = 1 + r.below(6); lines > 0; --lines) {
      input.append(abc(r, r.below(80))).append("\n");
    }
    for (const unsigned threads : {1u, 2u}) {
      model::RewriteCase c{{input, {}, model::kNever}, {reference, {}, model::kNever}};
      c.held_budget = model::budget_holding(reference, kHeld);
      c.threads = threads;
      c.batch_bytes = r.chance(2) ? 1 : 4096;
      const auto difference = model::compare_rewrite(c);
      ASSERT_FALSE(difference) << "seed " << seed << ", " << threads << " threads: " << *difference;
    }
  }
}

}  // namespace
}  // namespace okikae
