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
  test_support::MemorySource console(GetParam().typed, {3});
  EXPECT_EQ(read_name(console), GetParam().expected);
}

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
  EXPECT_EQ(read_name(console), "ab");
  EXPECT_EQ(console.reads(), 3u);
}

}  // namespace
}  // namespace okikae
