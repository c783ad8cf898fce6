// Each flag of the report on a fixture small enough to check by hand.
#include <gtest/gtest.h>

#include <string>

#include "preview/findings.hpp"
#include "watch_run.hpp"

namespace okikae::preview {
namespace {

using namespace std::string_literals;
using test_support::watch;

// ア is 83 41, メ 83 81, リ 83 8A, カ 83 4A: 「アメリカ ABC」 in Shift_JIS.
const std::string kAmerica = "\x83\x41\x83\x81\x83\x8A\x83\x4A ABC\r\n";

TEST(Flags, DamagedWhereAnOccurrenceBeginsOnASecondByte) {
  const auto watched = watch(kAmerica, "A\r\nB\r\n");
  const PairFindings& pair = watched.found.pairs.at(0);
  EXPECT_EQ(pair.applied, 2u);  // the A of ア and the A of ABC
  EXPECT_EQ(pair.damaged_cp932, 1u);
  EXPECT_EQ(pair.lines_changed, 1u);
  ASSERT_EQ(watched.found.damaged_cp932.first.size(), 1u);
  const Sample& sample = watched.found.damaged_cp932.first[0];
  EXPECT_EQ(sample.line, 1u);
  EXPECT_EQ(sample.context.substr(sample.mark_at, sample.mark_size), "A");
  EXPECT_EQ(sample.mark_at, 1u);  // the second byte of ア
  // ィ is 83 42: what okikae writes.
  ASSERT_EQ(watched.found.changes.size(), 1u);
  EXPECT_EQ(watched.found.changes[0].after, "\x83\x42\x83\x81\x83\x8A\x83\x4A BBC");
}

TEST(Flags, DamagedWhereAnOccurrenceEndsOnAFirstByte) {
  const auto watched = watch("x\x83\x41\n", "x\x83\ny\n");
  EXPECT_EQ(watched.found.pairs.at(0).damaged_cp932, 1u);
  const auto whole = watch("x\x83\x41\n", "x\x83\x41\ny\n");  // the whole character: no damage
  EXPECT_EQ(whole.found.pairs.at(0).damaged_cp932, 0u);
  EXPECT_EQ(whole.found.damaged_cp932.count, 0u);
}

TEST(Flags, DamagedUtf8CharactersAreJudgedAsUtf8) {
  // 株 is E6 A0 AA in UTF-8; A0 alone is a continuation byte.
  const auto watched = watch("\xE6\xA0\xAA \xA0\n", "\xA0\nx\n");
  const PairFindings& pair = watched.found.pairs.at(0);
  EXPECT_EQ(pair.applied, 2u);
  EXPECT_EQ(pair.damaged_utf8, 2u);  // inside 株, and the stray byte is no character start
  EXPECT_EQ(watched.found.input.encoding, Encoding::kOther);
  const auto clean = watch("\xE6\xA0\xAA\xE5\xBC\x8F\n", "\xE5\xBC\x8F\nx\n");  // 式
  EXPECT_EQ(clean.found.pairs.at(0).damaged_utf8, 0u);
  EXPECT_EQ(clean.found.input.encoding, Encoding::kUtf8);
}

TEST(Flags, ChainWhereAPairMeetsWhatAnEarlierOneWrote) {
  const auto watched = watch("a b\n", "a\nb\nb\nc\n");
  EXPECT_EQ(watched.found.pairs.at(0).chained, 0u);
  EXPECT_EQ(watched.found.pairs.at(1).applied, 2u);
  EXPECT_EQ(watched.found.pairs.at(1).chained, 1u);  // the b that a became; not the input's b
  ASSERT_EQ(watched.found.chained.first.size(), 1u);
  EXPECT_EQ(watched.found.chained.first[0].other_pair, 0u);
  ASSERT_EQ(watched.found.changes.size(), 1u);
  const ChangedPiece& change = watched.found.changes[0];
  EXPECT_EQ(change.after, "c c");
  EXPECT_EQ(change.written_by, (std::vector<std::uint32_t>{1, kFromInput, 1}));
  EXPECT_EQ(change.removed_by, (std::vector<std::uint32_t>{0, kFromInput, 1}));
}

TEST(Flags, ShadowedWhereEarlierPairsLeftNoneOfTheText) {
  // The second pair's text of two bytes, and of one.
  for (const std::string list : {"ab\nx\nbc\ny\n", "ab\nx\nb\ny\n"}) {
    SCOPED_TRACE(list);
    const auto watched = watch("abc\nbc\n", list);
    const PairFindings& second = watched.found.pairs.at(1);
    EXPECT_EQ(second.shadowed, 1u);  // line 1 held the text, but ab took its b
    EXPECT_EQ(second.applied, 1u);   // line 2
    ASSERT_EQ(watched.found.shadowed.first.size(), 1u);
    EXPECT_EQ(watched.found.shadowed.first[0].line, 1u);
    EXPECT_EQ(watched.found.shadowed.first[0].other_pair, 0u);
    // An unchanged line is never looked at, and a text still there is no shadow.
    const auto unshadowed = watch("bc\nab bc\n", list);
    EXPECT_EQ(unshadowed.found.pairs.at(1).shadowed, 0u);
    EXPECT_EQ(unshadowed.found.shadowed.count, 0u);
  }
}

TEST(Flags, NeverAppliedPairsHaveNoFindings) {
  const auto watched = watch("abc\n", "zz\nq\nb\nB\n");
  EXPECT_FALSE(watched.found.pairs.contains(0));
  EXPECT_EQ(watched.found.pairs.at(1).applied, 1u);
}

TEST(Flags, StraddleWhereATextCrossesAPieceBoundary) {
  // The first piece holds 1022 a's and X; Y begins the second.
  const std::string line = std::string(1022, 'a') + "XY" + std::string(10, 'b') + "\n";
  const auto watched = watch(line + "XY\n", "XY\nZ\n");
  EXPECT_EQ(watched.found.pairs.at(0).straddles, 1u);
  EXPECT_EQ(watched.found.pairs.at(0).applied, 1u);  // line 2 only
  ASSERT_EQ(watched.found.straddles.first.size(), 1u);
  EXPECT_EQ(watched.found.straddles.first[0].line, 1u);
  EXPECT_EQ(watched.found.input.long_lines, 1u);
  EXPECT_EQ(watched.found.input.pieces, 3u);
  EXPECT_EQ(watched.found.input.lines, 2u);
  EXPECT_EQ(watched.found.boundaries, 1u);
  const auto inside = watch(std::string(1021, 'a') + "XY\n", "XY\nZ\n");  // fits one piece
  EXPECT_EQ(inside.found.straddles.count, 0u);
  // A text that ends with the first piece does not straddle the boundary.
  const auto ends_there =
      watch(std::string(1021, 'a') + "QQ" + "Y\n", "LONGTEXT\n\nQQ\nq\nXY\nZ\n");
  EXPECT_EQ(ends_there.found.straddles.count, 0u);
  EXPECT_EQ(ends_there.found.pairs.at(1).applied, 1u);
}

TEST(Flags, TooLongWhereOkikaeWouldStop) {
  const std::string grow = "a\n" + std::string(255, 'a').substr(0, 254) + "\n";
  std::string list;
  for (int i = 0; i < 4; ++i) list += grow;
  const auto watched = watch("b\nxa\nc\n", list);
  EXPECT_EQ(watched.status, RewriteStatus::kPieceTooLong);
  ASSERT_TRUE(watched.found.too_long);
  EXPECT_EQ(watched.found.too_long->line, 2u);
  EXPECT_EQ(watched.found.changed_lines, 0u);
}

TEST(Flags, SummaryCountsTheInput) {
  const auto watched = watch("ab\r\n\r\n" + std::string(2100, 'q') + "\nend", "");
  const InputSummary& input = watched.found.input;
  EXPECT_EQ(input.bytes, 3u + 1 + 2101 + 3);
  EXPECT_EQ(input.lines, 4u);
  EXPECT_EQ(input.pieces, 6u);  // ab, the empty line, 1023 + 1023 + 55, end
  EXPECT_EQ(input.long_lines, 1u);
  EXPECT_EQ(input.encoding, Encoding::kAscii);
  // A last line with no line end that fills two pieces exactly is longer than one piece too.
  const InputSummary last = watch("ab\n" + std::string(2046, 'q'), "").found.input;
  EXPECT_EQ(last.lines, 2u);
  EXPECT_EQ(last.pieces, 3u);
  EXPECT_EQ(last.long_lines, 1u);
}

}  // namespace
}  // namespace okikae::preview
