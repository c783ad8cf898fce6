#include "substitute/pair_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/case_name.hpp"

namespace okikae {
namespace {

std::vector<Pair> pairs_of(const std::vector<std::string>& searches) {
  std::vector<Pair> pairs;
  for (const std::string& search : searches) pairs.push_back({search, "-"});
  return pairs;
}

// Everything a scan queued, taken off in order.
std::vector<std::uint32_t> drained(PairIndex::Scan& scan) {
  std::vector<std::uint32_t> queued;
  while (const auto pair = scan.next()) queued.push_back(*pair);
  return queued;
}

// Where a scan looks: the whole text from a pair number on, or around a change.
struct Around {
  std::size_t at, length;
};

struct IndexCase {
  const char* name;
  std::vector<std::string> searches;
  std::string sample;
  std::string text;
  std::optional<Around> around;  // absent: the whole text
  std::uint32_t from_pair;
  std::vector<std::uint32_t> queued;  // in the order the scan hands them out
};
void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

// Every way a full scan can run: probing every place, or through each form of the prefilter.
constexpr Prefilter kScanForms[] = {Prefilter::kOff, Prefilter::kPortable, Prefilter::kSsse3,
                                    Prefilter::kAvx2};

class PairIndexCases : public ::testing::TestWithParam<IndexCase> {};

TEST_P(PairIndexCases, QueuesThePairsWhoseTextsStandWhereTheirKeysDo) {
  const IndexCase& c = GetParam();
  const PairList pairs(pairs_of(c.searches));
  for (const Prefilter form : kScanForms) {
    if (!prefilter_supported(form)) continue;  // this processor lacks it
    const PairIndex index(pairs, c.sample, form);
    ASSERT_EQ(index.prefilter(), form);
    PairIndex::Scan scan(index, pairs.size());
    for (int piece = 0; piece < 2; ++piece) {  // a second piece starts from nothing queued
      scan.begin_piece();
      for (int time = 0; time < 2; ++time) {  // a key met again queues nothing more
        if (c.around)
          scan.scan_around(c.text, c.around->at, c.around->length, c.from_pair);
        else
          scan.scan(c.text, c.from_pair);
      }
      EXPECT_EQ(drained(scan), c.queued) << "piece " << piece << ", form " << int(form);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Substitute, PairIndexCases,
    ::testing::Values(
        IndexCase{"OneByteKeys", {"a", "b", "\xff", "\0"}, "", "xxbxx\xff", {}, 0, {1, 2}},
        IndexCase{
            "ZeroByteKey", {"a", std::string(1, '\0')}, "", std::string("x\0", 2), {}, 0, {1}},
        IndexCase{"TwoByteKeys", {"ab", "ba", "zq"}, "", "xabx", {}, 0, {0}},
        // With no sample a 3-byte text is filed under its first two bytes; of the two texts
        // under "ab", only the one that stands in whole is queued.
        IndexCase{"ThreeByteTextFiledUnderTwo", {"abc", "abd", "xyz"}, "", "xabdx", {}, 0, {1}},
        IndexCase{"FourByteKeys", {"abcd", "bcde", "abce"}, "", "zabcdz", {}, 0, {0}},
        // A sample full of "abxy" moves the key of "abxyz" to its rarer "bxyz".
        IndexCase{"SampleMovesTheKeyOffACommonWindow",
                  {"abxyz"},
                  "abxyabxyabxyabxy",
                  "abxy abxyz",
                  {},
                  0,
                  {0}},
        IndexCase{"CommonWindowNoLongerAKey", {"abxyz"}, "abxyabxyabxyabxy", "abxyQ", {}, 0, {}},
        IndexCase{
            "KeysAtTheFirstAndLastBytes", {"ab", "yz", "q"}, "", "abqqqqyz", {}, 0, {0, 1, 2}},
        IndexCase{"ListOrderWhateverTheTextOrder",
                  {"zz", "a", "yy", "b"},
                  "",
                  "b yy a zz",
                  {},
                  0,
                  {0, 1, 2, 3}},
        IndexCase{"EarlierPairsLeftOut", {"a", "b", "c", "d"}, "", "abcd", {}, 2, {2, 3}},
        IndexCase{"SharedKeyQueuesOnlyTheTextsThatStand",
                  {"abcd", "abcdef", "abcdgh", "xyz"},
                  "",
                  "abcdgh",
                  {},
                  0,
                  {0, 2}},
        // Keys overlapping the change [4, 8): "xA" and "Dx" cross its borders.
        IndexCase{"AroundAChange",
                  {"xA", "Dx", "BC", "xxxx", "A", "xABC", "q"},
                  "",
                  "xxxxABCDxxxx",
                  Around{4, 4},
                  0,
                  {0, 1, 2, 4, 5}},
        // A deletion at 5 joins "xx" and "yy": only keys whose texts can span the join are
        // looked at, so only those texts are queued.
        IndexCase{"AroundADeletion",
                  {"xy", "x", "y", "xxyy", "xx", "q"},
                  "",
                  "qxxxxyyyy",
                  Around{5, 0},
                  0,
                  {0, 3}},
        IndexCase{"AroundTheLastBytes", {"yz", "z"}, "", "xxxyz", Around{4, 1}, 0, {0, 1}},
        IndexCase{"NothingInAnEmptyText", {"a", "ab", "abcd"}, "", "", {}, 0, {}}),
    test_support::CaseName());

// Every pair whose search text occurs must be queued, in list order, once, and no other. After
// a change (bytes [at, at + removed) of a text replaced by `inserted`), the text scanned
// before and the scan around the change must together queue every pair that occurs in the
// new text (an occurrence wholly outside the change was in the text before), and only pairs
// found in one of the two texts.
TEST(PairIndex, MissesNoPairThatOccurs) {
  std::mt19937 random(20261214);
  auto text = [&](std::size_t min, std::size_t max) {
    std::string s(min + random() % (max - min + 1), ' ');
    for (char& byte : s) byte = "abc\x83\xff"[random() % 5];
    return s;
  };
  for (int round = 0; round < 3000; ++round) {
    std::vector<Pair> pairs(1 + random() % 30);
    for (Pair& pair : pairs) pair = {text(1, 7), "-"};
    const PairList list(pairs);
    const Prefilter form = kScanForms[round % 4];
    const PairIndex index(list, text(0, 300),
                          prefilter_supported(form) ? form : Prefilter::kPortable);
    PairIndex::Scan scan(index, pairs.size());
    std::string piece = text(0, 120);
    const std::string before = piece;
    scan.begin_piece();
    scan.scan(piece, 0);
    if (random() % 2 == 0) {
      const std::size_t at = random() % (piece.size() + 1);
      const std::size_t removed = random() % (piece.size() - at + 1);
      const std::string inserted = text(0, 4);
      piece.replace(at, removed, inserted);
      scan.scan_around(piece, at, inserted.size(), 0);
    }
    const std::vector<std::uint32_t> queued = drained(scan);
    ASSERT_TRUE(std::is_sorted(queued.begin(), queued.end())) << "round " << round;
    ASSERT_EQ(std::adjacent_find(queued.begin(), queued.end()), queued.end()) << "round " << round;
    for (std::uint32_t p = 0; p < pairs.size(); ++p) {
      const bool occurs = piece.find(pairs[p].search) != std::string::npos;
      const bool occurred = before.find(pairs[p].search) != std::string::npos;
      const bool is_queued = std::binary_search(queued.begin(), queued.end(), p);
      ASSERT_TRUE(is_queued || !occurs) << "round " << round << ": pair " << p << " not queued";
      ASSERT_TRUE(!is_queued || occurs || occurred)
          << "round " << round << ": pair " << p << " queued, found in neither text";
    }
  }
}

// Left to choose, the index takes the best prefilter form where few places of its sample are
// candidates, and none where most are.
TEST(PairIndex, ChoosesThePrefilterFromItsSample) {
  if (best_prefilter() == Prefilter::kPortable)
    GTEST_SKIP() << "no vector form here: the sweep in plain C++ costs more than it spares";
  const PairList pairs(pairs_of({"\x88\x9f\x89\x40", "\x8a\x41\x8b\x42", "\x8c\x8c"}));
  EXPECT_EQ(PairIndex(pairs, std::string(4000, 'a')).prefilter(), best_prefilter());
  // Every place a candidate: the sweep would only add to the probes.
  EXPECT_EQ(PairIndex(pairs, std::string(4000, '\x8c')).prefilter(), Prefilter::kOff);
  EXPECT_EQ(PairIndex(pairs, "").prefilter(), Prefilter::kOff);  // nothing to judge by
}

// The 4-byte key table grows with its keys, from 2^16 filter bits up to its cap.
TEST(PairIndex, SizesTheFourByteTableToItsKeys) {
  struct Sizing {
    std::size_t wide_pairs;
    unsigned bits;
  };
  for (const Sizing& s : {Sizing{0, 16}, Sizing{8192, 16}, Sizing{8193, 17}, Sizing{1'000'000, 23},
                          Sizing{2'097'152, 24}, Sizing{50'000'000, 24}})
    EXPECT_EQ(PairIndex::wide_filter_bits(s.wide_pairs), s.bits) << s.wide_pairs << " pairs";
}

// With enough 4-byte keys to take a table past its smallest size, every key the text holds
// is still found, whichever slot it hashes to.
TEST(PairIndex, LargeTableMissesNoPairThatOccurs) {
  std::mt19937 random(20261215);
  std::vector<std::string> searches(40'000);
  for (std::string& search : searches) {
    search.resize(4 + random() % 5);
    for (char& byte : search) byte = static_cast<char>(random());
  }
  const std::vector<Pair> pairs = pairs_of(searches);
  std::string text;
  std::vector<std::uint32_t> placed;
  for (std::uint32_t p = 0; p < pairs.size(); p += 1 + random() % 50) {
    text.append(pairs[p].search);
    text.push_back(' ');
    placed.push_back(p);
  }
  const PairList list(pairs);
  for (const Prefilter form : {Prefilter::kOff, best_prefilter()}) {
    const PairIndex index(list, "", form);
    PairIndex::Scan scan(index, pairs.size());
    scan.begin_piece();
    scan.scan(text, 0);
    const std::vector<std::uint32_t> queued = drained(scan);
    for (const std::uint32_t p : placed)
      ASSERT_TRUE(std::binary_search(queued.begin(), queued.end(), p))
          << "pair " << p << ", form " << int(form);
    // Most keys are absent from the text, and so are their pairs from the queue.
    EXPECT_LT(queued.size(), 2 * placed.size());
  }
}

// A window that many search texts share is a poor key, however rare in the text: a piece
// holding it would have every pair sharing it checked. Of 200 texts sharing a start (30 bytes
// of a URL, or the "ab" of 3-byte texts), each is filed where it stands alone, so a piece
// holding one of them checks a few pairs, not 200.
TEST(PairIndex, KeysAvoidWindowsTheListShares) {
  struct Shared {
    const char* name;
    std::function<std::string(int)> search;  // the n-th search text
  };
  const Shared cases[] = {
      {"LongTexts",
       [](int n) {
         return std::string("https://docs.example.jp/manual/").append(std::to_string(1000 + n));
       }},
      {"ThreeByteTexts",
       [](int n) { return std::string("ab").append(1, static_cast<char>(16 + n)); }},
  };
  for (const Shared& c : cases) {
    std::vector<std::string> searches;
    for (int n = 0; n < 200; ++n) searches.push_back(c.search(n));
    const PairList list(pairs_of(searches));
    const PairIndex index(list, "");  // no sample: only the list tells the windows apart
    PairIndex::Scan scan(index, list.size());
    scan.begin_piece();
    scan.scan(std::string(" ").append(searches[7]).append(" "), 0);
    EXPECT_LT(scan.work(), 100u) << c.name;
    EXPECT_EQ(drained(scan), std::vector<std::uint32_t>{7}) << c.name;
  }
}

}  // namespace
}  // namespace okikae
