// The preview's counts and shown lines against the model run pair by pair: the times each
// pair applied, the lines it changed, its chains and shadowed pieces, the changed lines, and
// the "after" of every shown piece byte for byte with who made each byte; on random runs, held and
// streamed, the held ones also in small batches on several threads, and on cuts of the benchmark's
// workloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/pair.hpp"
#include "model/model.hpp"
#include "model/random_text.hpp"
#include "watch_run.hpp"

namespace okikae::preview {
namespace {

// What the model says a preview must find.
struct Expected {
  std::map<std::size_t, std::uint64_t> applied;        // by pair number
  std::map<std::size_t, std::uint64_t> lines_changed;  // by pair number
  std::vector<std::string> changed_afters;             // changed pieces' final texts, in order
  std::map<std::size_t, std::uint64_t> chained;        // by pair number
  std::map<std::size_t, std::uint64_t> shadowed;       // by pair number
  // Per changed piece, in order: who replaced each byte of it as read, who wrote each now.
  std::vector<std::vector<std::uint32_t>> removed_by, written_by;
  std::uint64_t changed_lines = 0;
  bool too_long = false;
};

std::uint64_t occurrences(const std::string& text, const std::string& search) {
  std::uint64_t count = 0;
  for (auto at = text.find(search); at != std::string::npos;
       at = text.find(search, at + search.size()))
    ++count;
  return count;
}

Expected expected_of(const std::string& input, const std::string& list) {
  std::vector<model::Pair> applying;
  for (const model::Pair& pair : model::pairs_of(model::delivered(list)))
    if (can_change(pair.first, pair.second)) applying.push_back(pair);
  const std::vector<std::string> pieces = model::cut_reads(model::delivered(input), model::kPiece);
  std::vector<std::uint64_t> line_of(pieces.size());
  for (std::size_t p = 0, line = 1; p < pieces.size(); ++p) {
    line_of[p] = line;
    if (pieces[p].back() == '\n') ++line;
  }
  Expected expected;
  std::map<std::size_t, std::string> final_text;  // of the changed pieces
  std::map<std::size_t, std::uint64_t> last_line;
  // Who made each byte of a changed piece, followed byte by byte.
  struct Owners {
    std::string original;
    std::vector<std::uint32_t> removed_by;  // per byte of `original`
    std::vector<std::uint32_t> owner;       // per byte now: kFromInput or the pair that wrote it
    std::vector<std::size_t> origin;        // per byte now: its place in `original`, or npos
    std::vector<std::size_t> applied;       // the pairs that changed it
  };
  std::map<std::size_t, Owners> owners;
  const model::Rewrite run = model::rewrite(
      {input}, {list},
      [&](std::size_t piece, std::size_t pair, const std::string& before,
          const std::string& after) {
        expected.applied[pair] += occurrences(before, applying[pair].first);
        if (last_line[pair] != line_of[piece]) {
          last_line[pair] = line_of[piece];
          ++expected.lines_changed[pair];
        }
        final_text[piece] = after;
        auto [at, fresh] = owners.try_emplace(piece);
        Owners& o = at->second;
        if (fresh) {
          o.original = before;
          o.removed_by.assign(before.size(), kFromInput);
          o.owner.assign(before.size(), kFromInput);
          for (std::size_t k = 0; k < before.size(); ++k) o.origin.push_back(k);
        }
        o.applied.push_back(pair);
        const std::string& search = applying[pair].first;
        const std::string& replacement = applying[pair].second;
        std::vector<std::uint32_t> owner;
        std::vector<std::size_t> origin;
        std::size_t done = 0;
        for (auto place = before.find(search); place != std::string::npos;
             place = before.find(search, place + search.size())) {
          owner.insert(owner.end(), o.owner.begin() + done, o.owner.begin() + place);
          origin.insert(origin.end(), o.origin.begin() + done, o.origin.begin() + place);
          bool chained = false;
          for (std::size_t k = place; k < place + search.size(); ++k) {
            chained = chained || o.owner[k] != kFromInput;
            if (o.origin[k] != std::string::npos)
              o.removed_by[o.origin[k]] = static_cast<std::uint32_t>(pair);
          }
          if (chained) ++expected.chained[pair];
          owner.insert(owner.end(), replacement.size(), static_cast<std::uint32_t>(pair));
          origin.insert(origin.end(), replacement.size(), std::string::npos);
          done = place + search.size();
        }
        owner.insert(owner.end(), o.owner.begin() + done, o.owner.end());
        origin.insert(origin.end(), o.origin.begin() + done, o.origin.end());
        o.owner = std::move(owner);
        o.origin = std::move(origin);
      });
  expected.too_long = run.status == model::Status::kPieceTooLong;
  std::uint64_t last_changed = 0;
  for (auto& [piece, text] : final_text) {
    if (expected.too_long && piece + 1 == pieces.size()) continue;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    expected.changed_afters.push_back(text);
    Owners& o = owners.at(piece);
    // A pair's text held by the piece as read that it did not change was shadowed.
    for (std::size_t pair = 0; pair < applying.size(); ++pair)
      if (std::find(o.applied.begin(), o.applied.end(), pair) == o.applied.end() &&
          o.original.find(applying[pair].first) != std::string::npos)
        ++expected.shadowed[pair];
    if (!o.original.empty() && o.original.back() == '\n') o.removed_by.pop_back();
    if (o.owner.size() > text.size()) o.owner.pop_back();
    expected.removed_by.push_back(o.removed_by);
    expected.written_by.push_back(o.owner);
    if (line_of[piece] != last_changed) ++expected.changed_lines;
    last_changed = line_of[piece];
  }
  return expected;
}

// The preview of `input` with `list` under `settings` agrees with the model.
void expect_exact(const std::string& input, const std::string& list, RewriteSettings settings,
                  const std::string& name) {
  const Expected expected = expected_of(input, list);
  if (expected.too_long) return;  // the model's pieces past the stop are not the preview's
  const auto watched = test_support::watch(input, list, settings, 1u << 30);
  ASSERT_EQ(watched.status, RewriteStatus::kCompleted) << name;
  const RunFindings& found = watched.found;
  for (const auto& [pair, applied] : expected.applied) {
    ASSERT_TRUE(found.pairs.contains(pair)) << name << " pair " << pair;
    EXPECT_EQ(found.pairs.at(pair).applied, applied) << name << " pair " << pair;
    EXPECT_EQ(found.pairs.at(pair).lines_changed, expected.lines_changed.at(pair))
        << name << " pair " << pair;
  }
  for (const auto& [pair, findings] : found.pairs) {
    if (!expected.applied.contains(pair)) {
      EXPECT_EQ(findings.applied, 0u) << name << " pair " << pair;
    }
  }
  for (const auto& [pair, findings] : found.pairs) {
    const std::uint64_t number = pair;  // a structured binding cannot be captured
    const auto count = [number](const std::map<std::size_t, std::uint64_t>& of) {
      return of.contains(number) ? of.at(number) : 0;
    };
    EXPECT_EQ(findings.chained, count(expected.chained)) << name << " pair " << pair;
    EXPECT_EQ(findings.shadowed, count(expected.shadowed)) << name << " pair " << pair;
  }
  for (const auto& [pair, chained] : expected.chained)
    EXPECT_TRUE(found.pairs.contains(pair)) << name << " chained pair " << pair;
  for (const auto& [pair, shadowed] : expected.shadowed)
    EXPECT_TRUE(found.pairs.contains(pair)) << name << " shadowed pair " << pair;
  EXPECT_EQ(found.changed_lines, expected.changed_lines) << name;
  ASSERT_EQ(found.changes.size(), expected.changed_afters.size()) << name;
  for (std::size_t i = 0; i < found.changes.size(); ++i) {
    const ChangedPiece& change = found.changes[i];
    EXPECT_EQ(change.after, expected.changed_afters[i]) << name << " change " << i;
    if (!change.tracked || change.cut_short) continue;
    EXPECT_EQ(change.removed_by, expected.removed_by[i]) << name << " change " << i;
    EXPECT_EQ(change.written_by, expected.written_by[i]) << name << " change " << i;
  }
}

// A list of short pairs over the random text's alphabet, some growing, some emptying.
std::string random_list(model::RandomText& r) {
  std::string list;
  for (std::size_t pairs = 1 + r.below(12); pairs > 0; --pairs)
    list += r.bytes(1 + r.below(3)) + "\n" + r.bytes(r.below(5)) + "\n";
  return list;
}

TEST(Exactness, RandomRunsHeldAndStreamed) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    model::RandomText r(seed);
    const std::string input = r.file(1 + r.below(6), {3, 20, 1022, 1023, 1024, 2046});
    const std::string list = random_list(r);
    expect_exact(input, list, {}, "seed " + std::to_string(seed));
    // Pairs past the first one read again per batch of a few pieces: the calls interleave,
    // and pieces are put off to the next batch.
    RewriteSettings streamed;
    streamed.held_budget = 0;  // pairs that occur are held past a count, never past the budget
    streamed.stream_batch_bytes = 1 + r.below(3000);
    expect_exact(input, list, streamed, "streamed seed " + std::to_string(seed));
    // Held pairs in batches of a few pieces, lines across them, on one thread and on several.
    const std::size_t batch_bytes = 1 + r.below(3000);
    for (const unsigned threads : {1u, 3u})
      expect_exact(input, list, {.threads = threads, .batch_bytes = batch_bytes},
                   std::to_string(threads) + " threads, seed " + std::to_string(seed));
  }
}

// Pieces that grow past what a streamed batch keeps are put off to the next batch and
// watched again from their reading: counted once.
TEST(Exactness, PiecesPutOffToTheNextBatchCountOnce) {
  std::string input;
  for (int i = 0; i < 40; ++i) input += std::string(300, 'a') + "b\n";
  RewriteSettings streamed;
  streamed.held_budget = 0;
  streamed.stream_batch_bytes = 1024;
  expect_exact(input, "a\n" + std::string(20, 'x') + "\nb\nc\nx\ny\n", streamed, "put off");
}

std::string fixture(const char* name) {
  std::ifstream file(std::string(OKIKAE_PREVIEW_FIXTURES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Cuts of the benchmark's workloads (bench/gen_workload.py, seed 7): Shift_JIS prose with its
// 300 pairs, and its long lines read in pieces.
TEST(Exactness, BenchmarkWorkloadCuts) {
  const std::string list = fixture("prose.r");
  ASSERT_FALSE(list.empty());
  for (const char* name : {"prose.txt", "long.txt"}) {
    const std::string text = fixture(name);
    ASSERT_FALSE(text.empty()) << name;
    expect_exact(text, list, {}, name);
    for (const unsigned threads : {1u, 4u})
      expect_exact(text, list, {.threads = threads, .batch_bytes = 2000},
                   std::string(name) + " in batches, " + std::to_string(threads) + " threads");
    RewriteSettings streamed;
    streamed.held_budget = 16384;
    streamed.stream_batch_bytes = 8192;
    expect_exact(text.substr(0, 16384), list, streamed, std::string(name) + " streamed");
  }
}

}  // namespace
}  // namespace okikae::preview
