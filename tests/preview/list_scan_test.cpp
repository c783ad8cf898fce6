/*
 * Checks how a list is read into search and replacement pairs. The same bytes go through
 * ListScanner and through read_pairs, each with its own source and reader, and the two results
 * must agree in count, order and text, on hand-picked lists and on seeded random ones. Further
 * tests check what the scanner adds to the texts: line numbers, rule bits and a lone last text.
 * The last test follows a list into its summary.
 */
#include "preview/list_scan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/random_text.hpp"
#include "preview/list_summary.hpp"
#include "reference/read_pair.hpp"
#include "support/memory_io.hpp"

namespace okikae::preview {
namespace {

using namespace std::string_literals;
using okikae::test_support::MemorySource;

struct Scanned {
  std::vector<ListEntry> entries;
  std::optional<ListText> lone;
};

// Drains the scanner first and asks for the lone text afterwards, since only the end of the list
// shows that a text has no partner. The results outlive the source and reader made here.
Scanned scan(const std::string& list) {
  MemorySource source(list);
  TextReader reader(source, 4096);
  ListScanner scanner(reader);
  Scanned scanned;
  ListEntry entry;
  while (scanner.next(entry)) scanned.entries.push_back(entry);
  scanned.lone = scanner.lone_text();
  return scanned;
}

// The scanner yields exactly the pairs okikae's read_pair does, in order.
void expect_same_pairs_as_okikae(const std::string& list) {
  MemorySource source(list);
  TextReader reader(source, 4096);
  const std::vector<Pair> expected = read_pairs(reader);
  const Scanned scanned = scan(list);
  ASSERT_EQ(scanned.entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(scanned.entries[i].place, i + 1);
    EXPECT_EQ(scanned.entries[i].search.text, expected[i].search) << "pair " << i;
    EXPECT_EQ(scanned.entries[i].replacement.text, expected[i].replacement) << "pair " << i;
  }
}

TEST(ListScan, AgreesWithReadPairOnEveryRule) {
  const std::string x255(255, 'x');
  const std::string lists[] = {
      "",
      "a\nb\n",
      "a\r\nb\r\nc",
      x255 + "\nA\ncolour\ncolor\n",
      std::string(600, 'y') + "\nz\n",
      std::string(254, 'w') + "\nv\n" + std::string(255, 'u'),
      "ab\0cd\nef\n\ngh\n\0\nq\n"s,
      "a\nb\x1a"
      "c\nd\n",
      "a\r\r\nb\n",
  };
  for (const std::string& list : lists) expect_same_pairs_as_okikae(list);
}

TEST(ListScan, AgreesWithReadPairOnRandomLists) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    model::RandomText r(seed);
    // A line's body is drawn either short or from two below a cut to two above it, so 255 gives
    // 253 to 257 bytes and 510 gives 508 to 512.
    expect_same_pairs_as_okikae(r.file(r.below(12), {0, 1, 254, 255, 256, 510, 511}));
  }
}

TEST(ListScan, TellsLinesAndRulesOfEachText) {
  // A 255-byte line gives its text and then an empty one: `colour` becomes a replacement.
  const Scanned scanned = scan(std::string(255, 'x') + "\nA\ncolour\r\ncolor\n");
  ASSERT_EQ(scanned.entries.size(), 2u);
  const ListEntry& first = scanned.entries[0];
  EXPECT_EQ(first.search.line, 1u);
  EXPECT_FALSE(first.search.continues_line);
  EXPECT_EQ(first.replacement.line, 1u);
  EXPECT_TRUE(first.replacement.empty_after_cut);
  // The whole mask is compared, so a rule reported beyond these two fails the test as well.
  EXPECT_EQ(list_rules(first), unsigned{kCutLine | kEmptyAfterCut});
  const ListEntry& second = scanned.entries[1];
  EXPECT_EQ(second.search.text, "A");
  EXPECT_EQ(second.search.line, 2u);
  EXPECT_EQ(second.replacement.text, "colour");
  EXPECT_EQ(second.replacement.line, 3u);
  ASSERT_TRUE(scanned.lone);
  EXPECT_EQ(scanned.lone->text, "color");
  EXPECT_EQ(scanned.lone->line, 4u);

  // The s suffix keeps the bytes after the zero byte. The line of 300 is the seventh and gives two
  // texts, 255 and 45 bytes, both numbered 7, so nine lines make ten texts: five pairs and no lone
  // one.
  const Scanned rules = scan("ab\0cd\nX\n\nY\nsame\nsame\n"s + std::string(300, 'z') + "\nW\nV\n");
  ASSERT_EQ(rules.entries.size(), 5u);
  EXPECT_EQ(list_rules(rules.entries[0]), unsigned{kNulEnded});
  EXPECT_EQ(rules.entries[0].search.text, "ab");
  EXPECT_EQ(list_rules(rules.entries[1]), unsigned{kEmptySearch});
  EXPECT_EQ(list_rules(rules.entries[2]), unsigned{kSameTexts});
  EXPECT_EQ(rules.entries[3].search.text, std::string(255, 'z'));
  EXPECT_EQ(rules.entries[3].replacement.text, std::string(45, 'z'));
  EXPECT_EQ(list_rules(rules.entries[3]), unsigned{kCutLine});
  EXPECT_EQ(rules.entries[3].replacement.line, 7u);
  EXPECT_EQ(rules.entries[4].search.line, 8u);
  EXPECT_FALSE(rules.lone);
}

TEST(ListScan, SummaryCountsAndFilesTheAppliedPairs) {
  MemorySource source(std::string("\nskipped\nab\ncd\nsame\nsame\nx\ny\n"));
  TextReader reader(source, 4096);
  const ListSummary summary = summarize_list(reader);
  EXPECT_EQ(summary.pairs, 4u);
  EXPECT_EQ(summary.applied_pairs, 2u);
  EXPECT_EQ(summary.search_sizes, (std::vector<std::uint8_t>{2, 1}));
  EXPECT_EQ(summary.empty_search.count, 1u);
  EXPECT_EQ(summary.same_texts.count, 1u);
  EXPECT_EQ(summary.filed_pairs, 2u);
  std::vector<std::uint32_t> found;
  summary.filed.starting_at("abx", 0,
                            [&](std::uint32_t pair, std::size_t) { found.push_back(pair); });
  summary.filed.starting_at("abx", 2,
                            [&](std::uint32_t pair, std::size_t) { found.push_back(pair); });
  // Filed numbers count applied pairs from 0: ab is 0 and x is 1, though they stand second and
  // fourth in the list, because the empty search and the same texts are left out.
  EXPECT_EQ(found, (std::vector<std::uint32_t>{0, 1}));
}

}  // namespace
}  // namespace okikae::preview
