/*
 * Checks how TextReader turns raw bytes into lines: LF and CR LF both end a line, a lone CR is
 * data, Ctrl-Z ends the data, and a line that exceeds the capacity comes in pieces. Each test puts
 * a MemorySource with chosen read sizes under a reader with a small block, so that a few bytes are
 * enough to reach the borders between reads and blocks. Most drain the reader through read_all and
 * compare text and newline flag line by line. The rest covers what outlasts a single line: the end
 * state, failure, rewinding and seeking.
 */
#include "common/text_reader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/case_name.hpp"
#include "support/memory_io.hpp"

namespace okikae {
namespace {

using test_support::MemorySource;
using Lines = std::vector<std::pair<std::string, bool>>;

// Every line `reader` delivers with `capacity`, up to the end.
Lines read_all(TextReader& reader, std::size_t capacity) {
  Lines lines;
  // An empty optional ends the loop both at the end of the data and after a failed read, so a
  // caller that cares must ask failed() afterwards.
  while (const auto line = reader.read_line(capacity))
    lines.emplace_back(std::string(line->text), line->has_newline);
  return lines;
}

struct ReaderCase {
  const char* name;
  std::string raw;
  std::vector<std::size_t> chunks;  // sizes of the source's reads; empty for as large as asked
  // The newline counts towards this as one byte, even as CR LF: "abc\n" fits in 4, but with 3 it
  // gives "abc" without a newline and then an empty line with one.
  std::size_t capacity;
  // The flag is false for a line cut at the capacity or ended by the end of the data.
  Lines expected;
};
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class TextReaderCases : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(TextReaderCases, DeliversLines) {
  const ReaderCase& c = GetParam();
  MemorySource source(c.raw, c.chunks);
  // A block of 16 bytes admits capacities up to 7; a case with a larger one would throw instead of
  // delivering lines.
  TextReader reader(source, 16);
  EXPECT_EQ(read_all(reader, c.capacity), c.expected);
  EXPECT_FALSE(reader.failed());
}

using namespace std::string_literals;

// In CrAtACutBeforeLf the first read ends with the CR at offset 14. Two lines of 7 use up the x's,
// and the reader must fetch the LF at offset 15 before it can tell that the CR belongs to a
// newline and is not text.
INSTANTIATE_TEST_SUITE_P(
    Text, TextReaderCases,
    ::testing::Values(
        ReaderCase{"CrLfAndLf", "a\r\nb\nc", {}, 7, {{"a", true}, {"b", true}, {"c", false}}},
        ReaderCase{
            "CrLfSplitAcrossReads", "ab\r\ncd\r\n", {3, 1, 2}, 7, {{"ab", true}, {"cd", true}}},
        ReaderCase{"CrLfSplitAcrossBlocks",
                   "012345\nabcdef\r\nz",
                   {14},
                   7,
                   {{"012345", true}, {"abcdef", true}, {"z", false}}},
        ReaderCase{
            "CrAtACutBeforeLf",
            std::string(14, 'x') + "\r\ny",
            {15},
            7,
            {{std::string(7, 'x'), false}, {std::string(7, 'x'), false}, {"", true}, {"y", false}}},
        ReaderCase{"CrCrLfKeepsOneCr", "a\r\r\nb", {}, 7, {{"a\r", true}, {"b", false}}},
        ReaderCase{"LoneCrInsideAndAtEnd", "a\rb\r", {}, 7, {{"a\rb\r", false}}},
        ReaderCase{"CrBeforeCtrlZStays", "a\r\x1a\n", {}, 7, {{"a\r", false}}},
        ReaderCase{"CtrlZEndsTheData",
                   "ab\ncd\x1a"
                   "ef\ngh\n",
                   {2},
                   7,
                   {{"ab", true}, {"cd", false}}},
        ReaderCase{"CtrlZFirst",
                   "\x1a"
                   "abc\n",
                   {},
                   7,
                   {}},
        ReaderCase{"EmptySource", "", {}, 7, {}},
        ReaderCase{"ZeroAndHighBytesAreData", "a\0b\xff\x80\n"s, {}, 7, {{"a\0b\xff\x80"s, true}}},
        ReaderCase{"FullLineWithNewline", "abc\n", {}, 4, {{"abc", true}}},
        ReaderCase{"LongLineCutAtCapacity",
                   "abcdef\n",
                   {},
                   3,
                   {{"abc", false}, {"def", false}, {"", true}}},
        ReaderCase{"CrLfCountsAsOneByte", "ab\r\nc", {}, 3, {{"ab", true}, {"c", false}}},
        ReaderCase{"CrLfStaysWholeOverACut",
                   "abc\r\nd",
                   {},
                   3,
                   {{"abc", false}, {"", true}, {"d", false}}},
        ReaderCase{
            "LastLineCutWithoutEmptyRest", "abcdef", {}, 3, {{"abc", false}, {"def", false}}}),
    test_support::CaseName());

TEST(TextReader, RewindClearsTheEndState) {
  MemorySource source(
      "one\ntwo\x1a"
      "three\n");
  TextReader reader(source, 16);
  EXPECT_EQ(read_all(reader, 7), (Lines{{"one", true}, {"two", false}}));
  // The end holds on repeated calls, although "three" still lies behind the Ctrl-Z.
  EXPECT_FALSE(reader.read_line(7).has_value());
  ASSERT_TRUE(reader.rewind());
  EXPECT_EQ(read_all(reader, 7), (Lines{{"one", true}, {"two", false}}));
}

TEST(TextReader, ReadFailureDeliversWhatCameBeforeAndIsReported) {
  // Nine bytes arrive before the failure: "one\n" and "two\n" take eight, which leaves the "t" as
  // an unfinished last line.
  MemorySource source("one\ntwo\nthree\n", {4}, 9);
  TextReader reader(source, 16);
  EXPECT_EQ(read_all(reader, 7), (Lines{{"one", true}, {"two", true}, {"t", false}}));
  EXPECT_TRUE(reader.failed());
  ASSERT_TRUE(reader.rewind());
  EXPECT_FALSE(reader.failed());
}

TEST(TextReader, ReadsNoFurtherAfterCtrlZ) {
  MemorySource source("a\x1a" + std::string(100, 'b'), {4});
  TextReader reader(source, 16);
  EXPECT_EQ(read_all(reader, 7), (Lines{{"a", false}}));
  // The first read of 4 bytes already holds the Ctrl-Z, so the reader must look at what it has
  // before it fills the rest of its block.
  EXPECT_EQ(source.reads(), 1u);
}

TEST(TextReader, RefusesALineCapacityItsBlockCannotHold) {
  MemorySource source("abcdefgh\n");
  // A block must exceed twice the capacity: 16 bytes hold lines of 7, not of 8.
  TextReader reader(source, 16);
  EXPECT_THROW(static_cast<void>(reader.read_line(8)), std::invalid_argument);
  // The refusal comes before any byte is taken, so the same reader still delivers the whole text
  // with a capacity that fits.
  EXPECT_EQ(source.reads(), 0u);
  EXPECT_EQ(read_all(reader, 7), (Lines{{"abcdefg", false}, {"h", true}}));
  // A block smaller than one line would end the data there, the rest of it unread.
  TextReader too_small(source, 4);
  EXPECT_THROW(static_cast<void>(too_small.read_line(7)), std::invalid_argument);
}

TEST(TextReader, SeekingToAToldPositionReadsOnAsBefore) {
  // Lines cut at the capacity right before a CR LF, CR LF across the source's reads,
  // CR CR LF, and a Ctrl-Z with bytes behind it.
  const std::string raw =
      "abc\r\ndefg\r\nhi\r\r\nj\rk\n\nlmnopqrs\r\nt\x1a"
      "uv\n";
  MemorySource source(raw, {3, 1});
  TextReader reader(source, 16);
  // Starts with the position before the first line, so there is one more position than lines; the
  // last one must lead to no lines at all.
  std::vector<std::uint64_t> positions{reader.position()};
  Lines lines;
  while (const auto line = reader.read_line(4)) {
    lines.emplace_back(std::string(line->text), line->has_newline);
    positions.push_back(reader.position());
  }
  for (std::size_t i = 0; i < positions.size(); ++i) {
    // Other read sizes than in the first pass: a position must mean the same place however the
    // bytes arrive.
    MemorySource again(raw, {2});
    TextReader later(again, 16);
    ASSERT_TRUE(later.seek(positions[i]));
    // Position i lies behind i lines, so a fresh reader must deliver the rest from line i on, also
    // where the position falls between a cut "defg" and its CR LF.
    EXPECT_EQ(read_all(later, 4), Lines(lines.begin() + i, lines.end())) << "line " << i;
  }
}

}  // namespace
}  // namespace okikae
