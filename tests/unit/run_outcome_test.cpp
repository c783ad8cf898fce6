// How a run ends: every ending's console message and exit status, the ending a rewrite's
// result makes, and a read that fails midway through the input or reference.r, a refused
// write and a failed close carried by the run's streams to the console and the status.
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

// The largest std::size_t: as a failure offset it lies past the end of every text here, and as a
// sink capacity it exceeds everything written, so neither limit is ever met.
constexpr std::size_t kNever = std::string::npos;
// Ends with the opening bracket, and each tail from kCannotRead to kSameAsOutput starts with the
// closing one, so an expected message is built as kFile + "in.txt" + kNotFound.
const std::string kFile = "\x83\x74\x83\x40\x83\x43\x83\x8B[";  // "ファイル["
const std::string kCannotRead =
    "]\x82\xAA\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\r\n";  // "]が読み込めません"
const std::string kCannotWrite =
    "]\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\r\n";  // "]に書き込めません"
const std::string kNotFound =
    "]\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\r\n";  // "]が見つかりません"
const std::string kSameAsOutput =  // "]は出力先と同じファイルです"
    "]\x82\xCD\x8F\x6F\x97\xCD\x90\xE6\x82\xC6\x93\xAF\x82\xB6\x83\x74\x83\x40\x83\x43\x83\x8B"
    "\x82\xC5\x82\xB7\r\n";
// Names no file, so it is a whole message by itself, compared without kFile in front; kOutOfMemory
// is the same.
const std::string kPieceTooLong =  // "置換後の行が長すぎます"
    "\x92\x75\x8A\xB7\x8C\xE3\x82\xCC\x8D\x73\x82\xAA\x92\xB7\x82\xB7\x82\xAC\x82\xDC\x82\xB7\r\n";
const std::string kOutOfMemory =  // "メモリが足りません"
    "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1\r\n";

struct EndingCase {
  const char* name;
  RunEnding ending;
  std::string console;  // every byte told, the typed name being "in.txt"
  int status;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class RunEndingTold : public ::testing::TestWithParam<EndingCase> {};

// Through the console writer, and straight to the console's sink as when memory has run
// out: the same bytes and the same status.
TEST_P(RunEndingTold, WritesItsMessageAndReturnsItsStatus) {
  const EndingCase& c = GetParam();
  MemorySink buffered_out, unbuffered_out;
  TextWriter console(buffered_out, 4096);

  // The message is far shorter than the writer's 4096 bytes and nothing here flushes, so the next
  // check holds only if tell() has passed the bytes on to the sink before it returns.
  EXPECT_EQ(tell(console, c.ending, "in.txt"), c.status);
  EXPECT_EQ(buffered_out.data(), c.console);
  EXPECT_EQ(tell_unbuffered(unbuffered_out, c.ending, "in.txt"), c.status);
  EXPECT_EQ(unbuffered_out.data(), c.console);
}

// Only kCompleted gives status 0; kNameNeverTyped is just as silent but gives 1. The typed name
// appears in the input's messages alone, while reference.r and output.txt are fixed. The three
// output endings share one message and status, so this table cannot tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Batch, RunEndingTold,
    ::testing::Values(
        EndingCase{"Completed", RunEnding::kCompleted, "", 0},
        EndingCase{"NameNeverTyped", RunEnding::kNameNeverTyped, "", 1},
        EndingCase{"InputNotFound", RunEnding::kInputNotFound, kFile + "in.txt" + kNotFound, 1},
        EndingCase{"ReferenceNotFound", RunEnding::kReferenceNotFound,
                   kFile + "reference.r" + kNotFound, 1},
        EndingCase{"InputIsOutput", RunEnding::kInputIsOutput, kFile + "in.txt" + kSameAsOutput, 1},
        EndingCase{"ReferenceIsOutput", RunEnding::kReferenceIsOutput,
                   kFile + "reference.r" + kSameAsOutput, 1},
        EndingCase{"OutputNotCreated", RunEnding::kOutputNotCreated,
                   kFile + "output.txt" + kCannotWrite, 1},
        EndingCase{"InputUnreadable", RunEnding::kInputUnreadable, kFile + "in.txt" + kCannotRead,
                   1},
        EndingCase{"ReferenceUnreadable", RunEnding::kReferenceUnreadable,
                   kFile + "reference.r" + kCannotRead, 1},
        EndingCase{"OutputUnwritable", RunEnding::kOutputUnwritable,
                   kFile + "output.txt" + kCannotWrite, 1},
        EndingCase{"PieceTooLong", RunEnding::kPieceTooLong, kPieceTooLong, 1},
        EndingCase{"OutputNotClosed", RunEnding::kOutputNotClosed,
                   kFile + "output.txt" + kCannotWrite, 1},
        EndingCase{"OutOfMemory", RunEnding::kOutOfMemory, kOutOfMemory, 1}),
    test_support::CaseName());

// "終了しました。Enter キーを押すと閉じます。": one line, ended by CR LF like every message.
TEST(WaitingLine, IsOneLineEndedByCrLf) {
  MemorySink console_out;
  tell_waiting_for_enter(console_out);
  // The literal is split before "Enter" because a hex escape takes every hex digit that follows:
  // joined up, \x42 and the E would be read as one escape.
  EXPECT_EQ(console_out.data(),
            "\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42"
            "Enter \x83\x4C\x81\x5B\x82\xF0\x89\x9F\x82\xB7\x82\xC6\x95\xC2\x82\xB6"
            "\x82\xDC\x82\xB7\x81\x42\r\n");
}

struct RewriteEndingCase {
  const char* name;
  RewriteStatus status;
  bool output_closed;
  RunEnding ending;
};
void PrintTo(const RewriteEndingCase& c, std::ostream* os) { *os << c.name; }

class RewriteEnding : public ::testing::TestWithParam<RewriteEndingCase> {};

// The result of the close counts only after kCompleted. Every failed row passes false for it, so a
// version that looked at the close first would give kOutputNotClosed and fail them.
TEST_P(RewriteEnding, FollowsTheRewriteThenTheClose) {
  const RewriteEndingCase& c = GetParam();
  EXPECT_EQ(ending_of_rewrite(c.status, c.output_closed), c.ending);
}

// A failed rewrite is told by its own ending whether the output closed or not.
INSTANTIATE_TEST_SUITE_P(
    Batch, RewriteEnding,
    ::testing::Values(RewriteEndingCase{"Completed", RewriteStatus::kCompleted, true,
                                        RunEnding::kCompleted},
                      RewriteEndingCase{"CompletedButNotClosed", RewriteStatus::kCompleted, false,
                                        RunEnding::kOutputNotClosed},
                      RewriteEndingCase{"InputUnreadable", RewriteStatus::kInputUnreadable, false,
                                        RunEnding::kInputUnreadable},
                      RewriteEndingCase{"ReferenceUnreadable", RewriteStatus::kReferenceUnreadable,
                                        false, RunEnding::kReferenceUnreadable},
                      RewriteEndingCase{"OutputUnwritable", RewriteStatus::kOutputUnwritable, false,
                                        RunEnding::kOutputUnwritable},
                      RewriteEndingCase{"PieceTooLong", RewriteStatus::kPieceTooLong, false,
                                        RunEnding::kPieceTooLong},
                      RewriteEndingCase{"OutOfMemory", RewriteStatus::kOutOfMemory, false,
                                        RunEnding::kOutOfMemory}),
    test_support::CaseName());

// One whole run: the texts going in, where each stream fails, and what the console and the output
// must hold afterwards.
struct OutcomeCase {
  const char* name;
  std::string input;
  // How many bytes are delivered before reading fails: with 7, "ab\ncd\nef\ngh\n" gives up
  // "ab\ncd\ne" and then the error.
  std::size_t input_fails_at;
  std::string reference;
  std::size_t reference_fails_at;
  std::size_t output_capacity;
  // Stands in for the result of closing the output, since a MemorySink is never closed here; it
  // goes straight to ending_of_rewrite().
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
  // The output buffer is kept tiny so that longer texts overflow it in mid-run, while the
  // console's holds any message whole.
  TextWriter output_text(output, 16), console(console_out, 4096);

  // Must leave nothing in output_text's buffer, even on a failed read: the 9 bytes "ab\r\nCd\r\ne"
  // would fit in its 16, yet output.data() is checked with no flush in between.
  const RewriteStatus rewritten = rewrite_text(input_text, reference_text, output_text);
  EXPECT_EQ(tell(console, ending_of_rewrite(rewritten, c.output_closes), "in.txt"), c.status);
  EXPECT_EQ(console_out.data(), c.console);
  EXPECT_EQ(output.data(), c.output);
}

// Longer than both the 2500-byte failure offset and the 100-byte capacity used below, so one line
// serves both cases.
const std::string kLine(3000, 'x');

// Where both sources fail at 0, the input is the one reported. A reference failure leaves the
// output empty even when a whole pair came first: 5 bytes of "a\nA\nc\nC\n" hold the pair a, A and
// a lone c. An offset equal to the length, 4 for "a\nA\n", fails where the end of the data would
// be, and must not pass for a normal end. The refused write leaves nothing in the sink, not even
// the 100 bytes that would fit. A failed close keeps the complete output but still ends with 1.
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
