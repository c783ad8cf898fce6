/*
 * Checks how a reference file is cut into search and replacement texts, taken from its lines in
 * turn. A line longer than 255 bytes is cut into sections of that length, which count as texts of
 * their own and so shift the pairing of the lines after them. The table compares the pairs of
 * whole files; the last two tests hold the reader themselves, to see its state at the end, after a
 * rewind and after a failed read.
 */
#include "reference/read_pair.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/case_name.hpp"
#include "support/memory_io.hpp"

namespace okikae {
namespace {

using namespace std::string_literals;
using test_support::MemorySource;
using PairList = std::vector<std::pair<std::string, std::string>>;

// Copies the pairs into std::pair, so that EXPECT_EQ can compare whole lists.
PairList pairs_of(const std::string& file) {
  MemorySource source(file);
  TextReader reader(source, 4096);
  PairList pairs;
  for (Pair& pair : read_pairs(reader)) pairs.emplace_back(pair.search, pair.replacement);
  return pairs;
}

std::string bytes(std::size_t n, char c) { return std::string(n, c); }

struct PairCase {
  const char* name;
  std::string file;
  PairList expected;
};
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class ReadPairCases : public ::testing::TestWithParam<PairCase> {};

TEST_P(ReadPairCases, ReadsPairsInFileOrder) {
  EXPECT_EQ(pairs_of(GetParam().file), GetParam().expected);
}

// In Line300 the sections of 255 and 45 bytes pair with each other, R pairs with S2, and R2 is
// left without a partner and dropped. In Line510 two full sections use up the bytes, and the
// newline left over is an empty text that pairs with x. In ZeroByteInALongLine the 260 bytes are
// cut at 255 first, so the zero shortens only that section to a, and the last 5 z's are the
// replacement.
INSTANTIATE_TEST_SUITE_P(
    Reference, ReadPairCases,
    ::testing::Values(
        PairCase{"TwoPairs", "cat\ndog\ndog\nbird\n", {{"cat", "dog"}, {"dog", "bird"}}},
        PairCase{"CrLfLineEnds", "ab\r\nxy\r\n", {{"ab", "xy"}}},
        PairCase{"CarriageReturnsLeftInPlaceBelong", "a\r\r\nb\r", {{"a\r", "b\r"}}},
        PairCase{"LastLineWithoutNewline", "a\nb", {{"a", "b"}}},
        PairCase{"EmptyReplacement", "-\n\n", {{"-", ""}}},
        PairCase{"BlanksBelongToTheText", " a \n\tb\t\n", {{" a ", "\tb\t"}}},
        PairCase{"ByteOrderMarkIsText",
                 "\xef\xbb\xbf"
                 "a\nb\n",
                 {{"\xef\xbb\xbf"
                   "a",
                   "b"}}},
        PairCase{"OddLastLineIgnored", "a\nb\nc\n", {{"a", "b"}}},
        PairCase{"EmptyLineAfterLastPairIgnored", "a\nb\n\n", {{"a", "b"}}},
        PairCase{"SingleLineNoPair", "a\n", {}}, PairCase{"EmptyFile", "", {}},
        PairCase{"CtrlZEndsTheFile", "a\nb\x1a\nc\nd\n", {{"a", "b"}}},
        PairCase{"EmptySearchText", "\n\nx\ny\n", {{"", ""}, {"x", "y"}}},
        PairCase{"ZeroByteEndsItsText", "a\0z\nb\nc\nd\n"s, {{"a", "b"}, {"c", "d"}}},
        PairCase{"ShiftJisPassesThrough", "\x83\x41\n\x83\x78\n", {{"\x83\x41", "\x83\x78"}}},
        // 254 bytes and a newline is one text; 255 and a newline is a text then an empty one.
        PairCase{"Line254StaysWhole", bytes(254, 's') + "\nr\n", {{bytes(254, 's'), "r"}}},
        PairCase{"Line255GivesAnEmptyText",
                 bytes(255, 's') + "\nr\nx\n",
                 {{bytes(255, 's'), ""}, {"r", "x"}}},
        PairCase{"LastLine255WithoutNewlineStaysWhole",
                 "r\n" + bytes(255, 's'),
                 {{"r", bytes(255, 's')}}},
        PairCase{"Line256", bytes(256, 's') + "\n", {{bytes(255, 's'), "s"}}},
        PairCase{"Line300ShiftsLaterLines",
                 bytes(300, 's') + "\nR\nS2\nR2\n",
                 {{bytes(255, 's'), bytes(45, 's')}, {"R", "S2"}}},
        PairCase{
            "Line510", bytes(510, 's') + "\nx\n", {{bytes(255, 's'), bytes(255, 's')}, {"", "x"}}},
        PairCase{"Last510WithoutNewline", bytes(510, 's'), {{bytes(255, 's'), bytes(255, 's')}}},
        // A zero byte ends the text of its own 255-byte section only.
        PairCase{"ZeroByteInALongLine",
                 "a\0"s + bytes(258, 'z') + "\nb\nc\n",
                 {{"a", bytes(5, 'z')}, {"b", "c"}}}),
    test_support::CaseName());

TEST(ReadPair, FalseAtTheEndUntilRewound) {
  MemorySource source("a\nb\nc\n");
  TextReader reader(source, 4096);
  std::string search, replacement;
  ASSERT_TRUE(read_pair(reader, search, replacement));
  EXPECT_EQ(search, "a");
  EXPECT_EQ(replacement, "b");
  // The line c has no partner, so it gives no pair, and asking again must not start over.
  EXPECT_FALSE(read_pair(reader, search, replacement));
  EXPECT_FALSE(read_pair(reader, search, replacement));
  ASSERT_TRUE(reader.rewind());
  ASSERT_TRUE(read_pair(reader, search, replacement));
  EXPECT_EQ(search, "a");
}

// The source gives 4 bytes per read and fails at byte 5, behind the first pair. A file that ended
// there would also give one pair, so only failed() tells the two apart.
TEST(ReadPair, ReadFailureIsToldApartFromTheEnd) {
  MemorySource source("a\nb\nc\nd\n", {4}, 5);
  TextReader reader(source, 4096);
  EXPECT_EQ(read_pairs(reader).size(), 1u);
  EXPECT_TRUE(reader.failed());
}

}  // namespace
}  // namespace okikae
