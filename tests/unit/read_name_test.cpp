/*
 * Checks how read_name takes a file name from typed or piped input: blanks and empty lines are
 * passed over, and the bytes up to the next blank, line end or Ctrl-Z (0x1a) come back unchanged,
 * or nullopt when there is no name. The table holds cases where both input kinds agree, and a
 * separate test those where a console differs. The sources have a set read size, so that names
 * split across reads and the number of reads can be checked.
 */
#include "batch/read_name.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/case_name.hpp"
#include "support/memory_io.hpp"

namespace okikae {
namespace {

using namespace std::string_literals;

struct NameCase {
  const char* name;
  std::string typed;
  std::optional<std::string> expected;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ReadNameCases : public ::testing::TestWithParam<NameCase> {};

TEST_P(ReadNameCases, TakesTheFirstTokenAsTyped) {
  // Reading uses up a source, so a new one is made for each kind. Three bytes per read split
  // in.txt into "in." and "txt", which must be joined again.
  for (const InputKind kind : {InputKind::kFileOrPipe, InputKind::kConsole}) {
    test_support::MemorySource console(GetParam().typed, {3});
    EXPECT_EQ(read_name(console, kind), GetParam().expected);
  }
}

// After blanks, Ctrl-Z on a console drops the rest of its line and the search goes on with the
// next; from a file or pipe it ends the input. As the first byte of a line it ends both.
TEST(ReadName, CtrlZAfterBlanksEndsOnlyItsLineOnAConsole) {
  struct KindCase {
    std::string typed;
    std::optional<std::string> from_file_or_pipe, from_console;
  };
  const KindCase cases[] = {
      {"  \x1a\nin.txt\n", std::nullopt, "in.txt"},
      {"\t\x1a"
       "dropped\nin.txt\n",
       std::nullopt, "in.txt"},
      {" \x1a\n\x1a"
       "in.txt\n",
       std::nullopt, std::nullopt},
      {"\x1a"
       "in.txt\n",
       std::nullopt, std::nullopt},
      {" \x1a", std::nullopt, std::nullopt},
  };
  for (const KindCase& c : cases) {
    // One byte per read as well as whole lines: a line's end may arrive in a later read.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{4096}}) {
      test_support::MemorySource file(c.typed, {chunk}), console(c.typed, {chunk});
      EXPECT_EQ(read_name(file, InputKind::kFileOrPipe), c.from_file_or_pipe) << c.typed;
      EXPECT_EQ(read_name(console, InputKind::kConsole), c.from_console) << c.typed;
    }
  }
}

// Literals are split after \x1a where a hex digit follows, since the escape would take it in; the
// s suffix keeps the bytes behind a zero.
INSTANTIATE_TEST_SUITE_P(
    Batch, ReadNameCases,
    ::testing::Values(NameCase{"NameAndLineEnd", "in.txt\n", "in.txt"},
                      NameCase{"BlanksAndEmptyLinesBefore", " \t\r\n\v\f\n  in.txt\r\n", "in.txt"},
                      NameCase{"FirstWordOnly", "first second\n", "first"},
                      NameCase{"NoLineEnd", "no-line-end", "no-line-end"},
                      NameCase{"ShiftJisAsTyped", "\x83\x74\x83\x40\x83\x43\x83\x8B.txt\n",
                               "\x83\x74\x83\x40\x83\x43\x83\x8B.txt"},
                      NameCase{"ZeroByteKept", "a\0b\n"s, "a\0b"s},
                      NameCase{"CtrlZEndsTheName",
                               "ab\x1a"
                               "cd\n",
                               "ab"},
                      NameCase{"LongNameKeptWhole", std::string(5000, 'n') + "\n",
                               std::string(5000, 'n')},
                      NameCase{"NothingTyped", "", std::nullopt},
                      NameCase{"OnlyBlanks", " \n\t\n", std::nullopt},
                      NameCase{"CtrlZFirstOnALine",
                               "\n\x1a"
                               "name\n",
                               std::nullopt}),
    test_support::CaseName());

TEST(ReadName, StopsReadingAtTheByteAfterTheName) {
  // One byte per read: the name ends at the blank, so nothing behind it is asked for.
  test_support::MemorySource console("ab cdefgh\n", {1});
  EXPECT_EQ(read_name(console, InputKind::kFileOrPipe), "ab");
  // One read each for a, b and the blank that ends the name.
  EXPECT_EQ(console.reads(), 3u);
}

}  // namespace
}  // namespace okikae
