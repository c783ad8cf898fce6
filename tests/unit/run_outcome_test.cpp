// A read that fails midway through the input or reference.r, a refused write and a failed
// close: the run's streams carry the failure to the console message and the exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/outcome.hpp"
#include "support/case_name.hpp"
#include "support/memory_io.hpp"

namespace okikae {
namespace {

using test_support::MemorySink;
using test_support::MemorySource;

constexpr std::size_t kNever = std::string::npos;
const std::string kFile = "\x83\x74\x83\x40\x83\x43\x83\x8B[";  // "ファイル["
const std::string kCannotRead =
    "]\x82\xAA\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\r\n";  // "]が読み込めません"
const std::string kCannotWrite =
    "]\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\r\n";  // "]に書き込めません"

struct OutcomeCase {
  const char* name;
  std::string input;
  std::size_t input_fails_at;
  std::string reference;
  std::size_t reference_fails_at;
  std::size_t output_capacity;
  bool output_closes;
  std::string console, output;
  int status;
};
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class RunOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(RunOutcome, TellsTheFailureAndEndsWithItsStatus) {
  const OutcomeCase& c = GetParam();
  MemorySource input(c.input, {5}, c.input_fails_at);
  MemorySource reference(c.reference, {2}, c.reference_fails_at);
  MemorySink output(c.output_capacity), console_out;
  TextReader input_text(input, 4096), reference_text(reference, 4096);
  TextWriter output_text(output, 16), console(console_out, 4096);

  const RewriteStatus rewritten = rewrite_text(input_text, reference_text, output_text);
  EXPECT_EQ(tell_outcome(console, rewritten, c.output_closes, "in.txt"), c.status);
  EXPECT_EQ(console_out.data(), c.console);
  EXPECT_EQ(output.data(), c.output);
}

const std::string kLine(3000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Batch, RunOutcome,
    ::testing::Values(
        OutcomeCase{"Completed", "ab\ncd\n", kNever, "c\nC\n", kNever, kNever, true, "",
                    "ab\r\nCd\r\n", 0},
        OutcomeCase{"InputFailsMidway", "ab\ncd\nef\ngh\n", 7, "c\nC\n", kNever, kNever, true,
                    kFile + "in.txt" + kCannotRead, "ab\r\nCd\r\ne", 1},
        // The pieces of a long line read before the failure are written; the rest is not.
        OutcomeCase{"InputFailsWithinALongLine", kLine + "\n", 2500, "", kNever, kNever, true,
                    kFile + "in.txt" + kCannotRead, kLine.substr(0, 2500), 1},
        OutcomeCase{"InputFailsAtOnce", "ab\n", 0, "a\nb\n", 0, kNever, true,
                    kFile + "in.txt" + kCannotRead, "", 1},
        OutcomeCase{"ReferenceFailsMidway", "ab\ncd\n", kNever, "a\nA\nc\nC\n", 5, kNever, true,
                    kFile + "reference.r" + kCannotRead, "", 1},
        OutcomeCase{"ReferenceFailsAtItsEnd", "ab\n", kNever, "a\nA\n", 4, kNever, true,
                    kFile + "reference.r" + kCannotRead, "", 1},
        OutcomeCase{"OutputRefusesAWrite", kLine + "\n", kNever, "", kNever, 100, true,
                    kFile + "output.txt" + kCannotWrite, "", 1},
        OutcomeCase{"OutputFailsToClose", "ab\n", kNever, "", kNever, kNever, false,
                    kFile + "output.txt" + kCannotWrite, "ab\r\n", 1}),
    test_support::CaseName());

}  // namespace
}  // namespace okikae
