/*
 * Checks what a run's findings look like once turned into a report. report_of takes an input and a
 * list, and its Report is then examined directly, as warnings and pair rows, or rendered by
 * html_report or text_report and searched for exact fragments. One test goes through watch
 * instead, to look at the findings themselves under a limit on shown changes.
 */
#include "preview/report.hpp"

#include <gtest/gtest.h>

#include <string>

#include "watch_run.hpp"

namespace okikae::preview {
namespace {

using test_support::report_of;

// 株式会社 in Shift_JIS and in UTF-8.
const std::string kKabushikiSjis = "\x8A\x94\x8E\xAE\x89\xEF\x8E\xD0";
const std::string kKabushikiUtf8 = "株式会社";

TEST(Report, HtmlIsSelfContainedEscapedAndWarningsComeFirst) {
  const std::string page =
      html_report(report_of("<script>alert(1)</script> & \"" + kKabushikiSjis + "\"\r\n",
                            "A\r\nB\r\n" + kKabushikiSjis + "\r\n\x87\x8A\r\n"));
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;"), std::string::npos);
  EXPECT_EQ(page.find("http"), std::string::npos);  // nothing fetched
  EXPECT_EQ(page.find("src="), std::string::npos);
  EXPECT_NE(page.find(kKabushikiUtf8), std::string::npos);  // the list's text decoded
  EXPECT_NE(page.find("㈱"), std::string::npos);
  const auto warnings = page.find("id=\"warnings\"");
  const auto pairs = page.find("id=\"pairs\"");
  const auto changes = page.find("id=\"changes\"");
  const auto summary = page.find("id=\"summary\"");
  EXPECT_LT(warnings, pairs);
  EXPECT_LT(pairs, changes);
  EXPECT_LT(changes, summary);
  EXPECT_NE(page.find("title=\"#2 (reference.r line 3): 株式会社 → ㈱\""), std::string::npos);
}

TEST(Report, BothEncodingsReadWhenListAndInputDiffer) {
  const Report report = report_of(kKabushikiSjis + "\r\n", kKabushikiUtf8 + "\r\nKK\r\n");
  const std::string page = html_report(report);
  ASSERT_FALSE(report.warnings.empty());
  EXPECT_EQ(report.warnings[0].title, "The list and the input are in different encodings");
  EXPECT_NE(page.find("株式会社"), std::string::npos);        // the UTF-8 list reads
  EXPECT_EQ(page.find("class=\"hex\">"), std::string::npos);  // no byte left undecoded
  const Report same = report_of(kKabushikiSjis + "\r\n", kKabushikiSjis + "\r\nKK\r\n");
  for (const Warning& warning : same.warnings)
    EXPECT_NE(warning.title, "The list and the input are in different encodings");
}

TEST(Report, ListRulesAndNeverAppliedAreWarnings) {
  const Report report = report_of("colour\n", std::string(255, 'x') + "\nA\ncolour\ncolor\n");
  std::vector<std::string> titles;
  for (const Warning& warning : report.warnings) titles.push_back(warning.title);
  // The vector is compared whole, so order matters and a further warning fails. The 255 x's take
  // an empty replacement, A then takes colour, and color is left alone; neither search text occurs
  // in the input.
  EXPECT_EQ(titles, (std::vector<std::string>{"Pairs never applied",
                                              "Empty texts after a multiple of 255 bytes",
                                              "A lone last line is ignored"}));
  ASSERT_EQ(report.pairs.size(), 2u);
  EXPECT_EQ(report.pairs[1].flags, (std::vector<std::string>{"never applied"}));
}

TEST(Report, LongListsShowTheRowsThatMatterAndCountTheRest) {
  std::string list;
  for (int i = 0; i < 1500; ++i) list += "absent" + std::to_string(i) + "\nx\n";
  list += "b\nB\n";
  const Report report = report_of("abc\n", list);
  // Just the pair that applied gets a row; the 1500 others are counted in pairs_left, and their
  // warning keeps the full count but only kSamplesKept places.
  ASSERT_EQ(report.pairs.size(), 1u);
  EXPECT_EQ(report.pairs[0].place, 1501u);
  EXPECT_EQ(report.pairs_left, 1500u);
  EXPECT_FALSE(report.pairs_all);
  EXPECT_EQ(report.warnings[0].count, 1500u);
  EXPECT_EQ(report.warnings[0].places.size(), kSamplesKept);
}

TEST(Report, ChangedLinesBeyondTheShownAreCounted) {
  const auto watched = test_support::watch("a\nb\na\na\n", "a\nx\n", {}, 2);
  EXPECT_EQ(watched.found.changes.size(), 2u);
  EXPECT_EQ(watched.found.changed_lines, 3u);
  EXPECT_EQ(watched.found.changes[1].line, 3u);
}

TEST(Report, TextHasColourOnlyWhenAsked) {
  const Report report = report_of("abc\n", "b\nB\n");
  const std::string plain = text_report(report, false);
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  // The marks carry the meaning without colour: [-b-] is text taken out and {+B+} text put in,
  // each followed by the number of its pair.
  EXPECT_NE(plain.find("a[-b-]#1c"), std::string::npos);
  EXPECT_NE(plain.find("a{+B+}#1c"), std::string::npos);
  EXPECT_NE(text_report(report, true).find("\x1b[32m"), std::string::npos);
}

}  // namespace
}  // namespace okikae::preview
