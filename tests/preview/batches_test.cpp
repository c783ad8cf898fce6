// A run watched batch by batch finds what one observer of the whole run finds: every count,
// first place (its line and the encoding its context is cut by), shown piece (its line,
// offset and owners), texts across boundaries and the input's shape, with batches small
// enough that lines, pieces and characters fall on both sides of their boundaries, rewritten
// by one thread and by several.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "model/random_text.hpp"
#include "watch_run.hpp"

namespace okikae::preview {
namespace {

std::string fixture(const char* name) {
  std::ifstream file(std::string(OKIKAE_PREVIEW_FIXTURES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// One batch of all the input (every input here is smaller), watched on this thread: no batch
// boundary to settle.
constexpr RewriteSettings kWhole{.threads = 1, .batch_bytes = std::size_t{4} << 20};

// `input` with `list` watched in batches of every size in `batch_sizes`, on one thread and on
// four, finds what it finds watched whole.
void expect_as_whole(const std::string& input, const std::string& list,
                     std::initializer_list<std::size_t> batch_sizes, std::size_t lines,
                     const std::string& name) {
  const auto whole = test_support::watch(input, list, kWhole, lines);
  for (const std::size_t bytes : batch_sizes) {
    for (const unsigned threads : {1u, 4u}) {
      const auto batched =
          test_support::watch(input, list, {.threads = threads, .batch_bytes = bytes}, lines);
      EXPECT_EQ(batched.status, whole.status) << name << ", " << bytes << " bytes, " << threads;
      EXPECT_EQ(batched.output, whole.output) << name << ", " << bytes << " bytes, " << threads;
      EXPECT_TRUE(batched.found == whole.found)
          << name << ", batches of " << bytes << " bytes, " << threads << " threads";
    }
  }
}

TEST(PreviewBatches, BenchmarkWorkloadCutsAsWatchedWhole) {
  const std::string list = fixture("prose.r");
  for (const char* name : {"prose.txt", "long.txt"}) {
    const std::string text = fixture(name);
    ASSERT_FALSE(text.empty()) << name;
    // Few lines shown, so that the last one shown ends within a batch or past it.
    for (const std::size_t lines : {std::size_t{3}, std::size_t{40}, std::size_t{1000}})
      expect_as_whole(text, list, {1, 700, 1500, 4096}, lines, name);
  }
}

TEST(PreviewBatches, RandomRunsAsWatchedWhole) {
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    model::RandomText r(seed);
    const std::string input = r.file(1 + r.below(12), {3, 20, 1022, 1023, 1024, 2046, 3100});
    std::string list;
    for (std::size_t pairs = 1 + r.below(12); pairs > 0; --pairs)
      list += r.bytes(1 + r.below(3)) + "\n" + r.bytes(r.below(5)) + "\n";
    expect_as_whole(input, list, {1 + r.below(200), 1 + r.below(3000)}, 1 + r.below(4),
                    "seed " + std::to_string(seed));
  }
}

// The encoding the first places are cut by is the input's as read up to them: UTF-8 while it
// is, other once a byte no UTF-8 has comes; characters of three bytes span piece and batch
// boundaries.
TEST(PreviewBatches, EncodingOfFirstPlacesAsReadUpToThem) {
  std::string input;
  const std::string kabu = "\xE6\xA0\xAA";  // 株
  for (int line = 0; line < 40; ++line) {
    input += std::string(line % 9, 'x');  // so that boundaries fall anywhere in the pattern
    for (int i = 0; i < 150 + 37 * line; ++i) input += kabu + (i % 2 == 0 ? "ab" : "b");
    input += line == 25 ? "\x83\n" : "\n";
  }
  // "b" becomes "c", which "c" turns back into "bb" (chained), "a" is shadowed by "ab", and
  // "\xA0" cuts characters.
  const std::string list = "ab\nx\nb\nc\nc\nbb\na\nq\n\xA0\n\xA0\n";
  const auto whole = test_support::watch(input, list, kWhole, 10);
  ASSERT_EQ(whole.found.input.encoding, Encoding::kOther);
  ASSERT_GT(whole.found.chained.count, 0u);
  ASSERT_GT(whole.found.straddles.count, 0u);
  expect_as_whole(input, list, {1, 500, 2000, 5000}, 10, "UTF-8, then other");
}

// Where a piece of a later batch would grow past okikae's limit the findings end, as okikae's
// run does: the batch that holds it is the last counted, whatever the threads did with the
// batches after it. The piece is the second of its line, in a batch after the first's.
TEST(PreviewBatches, PieceTooLongInALaterBatchEndsTheFindings) {
  std::string input;
  for (int line = 0; line < 60; ++line)
    input +=
        line == 30 ? std::string(1023, 'z') + "aaaaa\n" : "line q " + std::to_string(line) + "\n";
  // Five a's grow to 1270 bytes, then 322,580, then past the limit, refused before it is made.
  std::string list = "q\nQ\n";
  for (int i = 0; i < 3; ++i) list += "a\n" + std::string(254, 'a') + "\n";
  const auto whole = test_support::watch(input, list, kWhole, 100);
  ASSERT_EQ(whole.status, RewriteStatus::kPieceTooLong);
  ASSERT_TRUE(whole.found.too_long);
  ASSERT_EQ(whole.found.too_long->line, 31u);
  ASSERT_EQ(whole.found.too_long->offset, 1023u);
  ASSERT_EQ(whole.found.changed_lines, 30u);
  expect_as_whole(input, list, {1, 40, 200}, 100, "too long at line 31");
}

}  // namespace
}  // namespace okikae::preview
