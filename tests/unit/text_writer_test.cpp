#include "common/text_writer.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/memory_io.hpp"

namespace okikae {
namespace {

// Raw text as reading it line by line and writing the lines gives it: a CR before every LF
// that has none.
std::string with_carriage_returns(std::string_view raw) {
  std::string expected;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r')) expected += '\r';
    expected += raw[i];
  }
  return expected;
}

// `raw` written in two parts, cut at `cut`, by a writer searching as `search` asks.
std::string written_in_two(std::string_view raw, std::size_t cut, NewlineSearch search) {
  test_support::MemorySink sink;
  TextWriter writer(sink, 64, search);
  writer.write_raw_text(raw.substr(0, cut), false);
  writer.write_raw_text(raw.substr(cut), cut > 0 && raw[cut - 1] == '\r');
  EXPECT_TRUE(writer.flush());
  return sink.data();
}

// Every search a test can run here: SSE2 always, AVX2 where the processor has it.
std::vector<NewlineSearch> searches() {
  std::vector<NewlineSearch> forms{NewlineSearch::kNarrow};
  test_support::MemorySink sink;
  if (TextWriter(sink, 64, NewlineSearch::kWide).searches_wide())
    forms.push_back(NewlineSearch::kWide);
  return forms;
}

// Raw text written in two parts anywhere gains a CR before every LF that has none, wherever
// the LF falls against the 64- and 16-byte steps of the search and the cut between the parts.
TEST(TextWriter, RawTextGainsACarriageReturnBeforeEveryBareNewline) {
  for (const NewlineSearch search : searches()) {
    std::mt19937 random(5);
    for (int round = 0; round < 400; ++round) {
      std::string raw(random() % 200, 'a');
      for (char& byte : raw) byte = "a\r\n\n"[random() % 4];
      const std::string expected = with_carriage_returns(raw);
      for (std::size_t cut = 0; cut <= raw.size(); ++cut)
        ASSERT_EQ(written_in_two(raw, cut, search), expected)
            << "round " << round << ", cut at " << cut << ", wide "
            << (search == NewlineSearch::kWide);
    }
  }
}

// Among lines that all end in CR LF, as text written on Windows has them, where the search
// passes many steps at once, one bare LF is found at every place it can stand; among short
// lines and among lines longer than a step, whose steps may hold no newline at all.
TEST(TextWriter, OneBareNewlineAmongWindowsLinesIsFoundWhereverItStands) {
  for (const std::string& line : {std::string("line of text"), std::string(97, 'x')}) {
    std::string lines;
    while (lines.size() < 300) lines += line + "\r\n";
    for (const NewlineSearch search : searches()) {
      for (std::size_t at = 0; at < lines.size(); ++at) {
        std::string raw = lines;
        raw[at] = '\n';
        if (at > 0 && raw[at - 1] == '\r') raw[at - 1] = 'x';
        const std::string expected = with_carriage_returns(raw);
        for (const std::size_t cut : {std::size_t{0}, at / 2, at, raw.size()})
          ASSERT_EQ(written_in_two(raw, cut, search), expected)
              << "lines of " << line.size() << ", bare LF at " << at << ", cut at " << cut
              << ", wide " << (search == NewlineSearch::kWide);
      }
    }
  }
}

}  // namespace
}  // namespace okikae
