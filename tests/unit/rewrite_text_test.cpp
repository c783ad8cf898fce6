#include "batch/rewrite_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/batch_counts.hpp"
#include "batch/held_pairs.hpp"
#include "common/limits.hpp"
#include "model/compare.hpp"
#include "substitute/piece_rewriter.hpp"
#include "support/case_name.hpp"
#include "support/memory_io.hpp"

namespace okikae {
namespace {

using namespace std::string_literals;
using test_support::MemorySink;
using test_support::MemorySource;

struct Outcome {
  RewriteStatus status;
  std::string output;
};

Outcome rewrite(ByteSource& input, ByteSource& reference, MemorySink& sink,
                std::size_t held_budget = kHeldPairsBudget,
                std::size_t stream_batch_bytes = kStreamBatchBytes) {
  TextReader input_text(input, 8192);
  TextReader reference_text(reference, 8192);
  TextWriter output(sink, 4096);
  const RewriteStatus status =
      rewrite_text(input_text, reference_text, output,
                   {.held_budget = held_budget, .stream_batch_bytes = stream_batch_bytes});
  return {status, sink.data()};
}

Outcome rewrite(const std::string& input, const std::string& reference) {
  MemorySource input_source(input), reference_source(reference);
  MemorySink sink;
  return rewrite(input_source, reference_source, sink);
}

Outcome rewrite_with(ByteSource& input, ByteSource& reference, const RewriteSettings& settings) {
  TextReader input_text(input, 8192);
  TextReader reference_text(reference, 8192);
  MemorySink sink;
  TextWriter output(sink, 4096);
  const RewriteStatus status = rewrite_text(input_text, reference_text, output, settings);
  return {status, sink.data()};
}

Outcome rewrite_with(const std::string& input, const std::string& reference,
                     const RewriteSettings& settings) {
  MemorySource input_source(input), reference_source(reference);
  return rewrite_with(input_source, reference_source, settings);
}

// Pairs that can change a text but never occur in one made of the bytes a to z.
std::string pairs_never_found(std::size_t count) {
  std::string pairs;
  for (std::size_t i = 0; i < count; ++i) {
    pairs += '#';
    pairs += std::to_string(i);
    pairs += "\n-\n";
  }
  return pairs;
}

struct RunCase {
  const char* name;
  std::string input, reference, expected;
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class RewriteCases : public ::testing::TestWithParam<RunCase> {};

TEST_P(RewriteCases, WritesEveryPieceAfterEveryPair) {
  const Outcome outcome = rewrite(GetParam().input, GetParam().reference);
  EXPECT_EQ(outcome.status, RewriteStatus::kCompleted);
  EXPECT_EQ(outcome.output, GetParam().expected);
}

const std::string k1023(1023, 'x');

INSTANTIATE_TEST_SUITE_P(
    Batch, RewriteCases,
    ::testing::Values(
        RunCase{"ChainedPairs", "cat and dog\r\n", "cat\ndog\ndog\nbird\n", "bird and bird\r\n"},
        RunCase{"OrderMatters", "a\n", "b\nc\na\nb\n", "b\r\n"},
        RunCase{"EveryLineMeetsEveryPair", "a\nab\nb", "a\nb\nb\nc\nodd\n", "c\r\ncc\r\nc"},
        RunCase{"NoPairsCopiesWithCrLf", "a\nb\r\nc\rd\r\r\ne", "", "a\r\nb\r\nc\rd\r\r\ne"},
        RunCase{"EmptyInput", "", "a\nb\n", ""},
        RunCase{"CtrlZEndsTheInput",
                "ab\ncd\x1a"
                "ef\n",
                "c\nC\n", "ab\r\nCd"},
        RunCase{"ZeroBytesAreKept", "a\0a\nb\0"s, "a\nx\n", "x\0x\r\nb\0"s},
        RunCase{"Piece1022IsOneLine", std::string(1022, 'x') + "\n", "x\ny\n",
                std::string(1022, 'y') + "\r\n"},
        RunCase{"NewlineAlonePiece", k1023 + "\n", "x\ny\n", std::string(1023, 'y') + "\r\n"},
        // The pieces of a long line are rewritten apart; a find across their border is missed.
        RunCase{"NoFindAcrossPieces", std::string(1022, '-') + "ab" + std::string(1476, '-') + "\n",
                "ab\nX\n", std::string(1022, '-') + "ab" + std::string(1476, '-') + "\r\n"},
        RunCase{"FindWithinSecondPiece", std::string(1023, '-') + "ab\n", "ab\nX\n",
                std::string(1023, '-') + "X\r\n"},
        RunCase{"GrowthPastAPieceIsKept", std::string(1000, 'a') + "\n", "a\nbbb\n",
                std::string(3000, 'b') + "\r\n"}),
    test_support::CaseName());

TEST(RewriteText, EmptyInputNeverReadsTheReference) {
  MemorySource input(""), reference("a\nb\n");
  MemorySink sink;
  EXPECT_EQ(rewrite(input, reference, sink).status, RewriteStatus::kCompleted);
  EXPECT_EQ(reference.reads(), 0u);
}

TEST(RewriteText, ReferenceIsReadOnceForAllPieces) {
  MemorySource input("a\na\na\n"), reference("a\nb\n", {1});
  MemorySink sink;
  EXPECT_EQ(rewrite(input, reference, sink).output, "b\r\nb\r\nb\r\n");
  EXPECT_EQ(reference.reads(), 5u);  // four bytes one by one, then the end
}

TEST(RewriteText, TooLongPieceKeepsTheEarlierPieces) {
  const std::string longer(254, 'a');
  std::string reference;
  for (int i = 0; i < 5; ++i) reference += "a\n" + longer + "\n";
  const Outcome outcome = rewrite("keep\n" + std::string(1023, 'a') + "\nlost\n", reference);
  EXPECT_EQ(outcome.status, RewriteStatus::kPieceTooLong);
  EXPECT_EQ(outcome.output, "keep\r\n");
}

TEST(RewriteText, InputReadFailureKeepsWhatWasReadAndIsReported) {
  MemorySource input("ab\ncd\nef\n", {3}, 6), reference("c\nC\n");
  MemorySink sink;
  const Outcome outcome = rewrite(input, reference, sink);
  EXPECT_EQ(outcome.status, RewriteStatus::kInputUnreadable);
  EXPECT_EQ(outcome.output, "ab\r\nCd\r\n");
}

TEST(RewriteText, ReferenceReadFailureWritesNothing) {
  MemorySource input("ab\n"), reference("a\nb\nc\nd\n", {2}, 3);
  MemorySink sink;
  const Outcome outcome = rewrite(input, reference, sink);
  EXPECT_EQ(outcome.status, RewriteStatus::kReferenceUnreadable);
  EXPECT_EQ(outcome.output, "");
}

TEST(RewriteText, RefusedWriteIsReported) {
  MemorySource input(std::string(10000, 'x') + "\n"), reference("");
  MemorySink sink(4096);
  EXPECT_EQ(rewrite(input, reference, sink).status, RewriteStatus::kOutputUnwritable);
}

// With no pair, text whose newlines all have their carriage return goes from the reader's
// block to the sink with no copy in between: every write but the first (a buffer filled
// after the first line) and the last (the tail) comes from elsewhere than the writer's
// buffer. Every write is still a whole buffer but the last.
TEST(RewriteText, NoPairsHandsReadBlocksStraightToTheSink) {
  class RecordingSink final : public ByteSink {
   public:
    bool write(std::string_view bytes) override {
      writes.push_back(bytes);
      data.append(bytes);
      return true;
    }
    std::vector<std::string_view> writes;
    std::string data;
  };
  std::string input = "first line\n";
  for (int i = 0; input.size() < 100000; ++i) input += "line " + std::to_string(i) + "\r\n";
  MemorySource input_source(input), reference_source("");
  RecordingSink sink;
  TextReader input_text(input_source, 8192), reference_text(reference_source, 8192);
  TextWriter output(sink, 4096);
  ASSERT_EQ(rewrite_text(input_text, reference_text, output), RewriteStatus::kCompleted);
  EXPECT_EQ(sink.data, "first line\r\n" + input.substr(11));
  ASSERT_GT(sink.writes.size(), 4u);
  std::size_t straight = 0;
  for (std::size_t i = 0; i < sink.writes.size(); ++i) {
    straight += sink.writes[i].data() != sink.writes[0].data();
    if (i + 1 < sink.writes.size()) {
      EXPECT_EQ(sink.writes[i].size() % 4096, 0u) << i;
    }
  }
  EXPECT_EQ(straight, sink.writes.size() - 2);  // all but the first and the last
}

TEST(RewriteText, PairsPastTheBudgetAreReadAgainForEveryBatch) {
  const std::string reference = "a\nb\nb\nc\n";
  struct Way {
    bool all_held;
    std::size_t batch_bytes, seeks;
  };
  // Every pair held; pairs past the budget with all three pieces in one batch; one a batch.
  for (const Way way :
       {Way{true, kStreamBatchBytes, 0}, Way{false, kStreamBatchBytes, 1}, Way{false, 1, 3}}) {
    MemorySource input("a\na\na\n"), reference_source(reference);
    MemorySink sink;
    const std::size_t budget =
        way.all_held ? kHeldPairsBudget : test_only::held_bytes(std::vector<Pair>{{"a", "b"}});
    EXPECT_EQ(rewrite(input, reference_source, sink, budget, way.batch_bytes).output,
              "c\r\nc\r\nc\r\n");
    EXPECT_EQ(reference_source.seeks(), way.seeks);
  }
}

struct StreamedCase {
  const char* name;
  std::string input, reference;
  std::size_t reference_fails_at;
  std::size_t pairs_held;
  RewriteStatus status;
  std::string output;
};

class StreamedPairCases : public ::testing::TestWithParam<StreamedCase> {};

TEST_P(StreamedPairCases, EndAsWhenEveryPairIsHeld) {
  const StreamedCase& c = GetParam();
  MemorySource input(c.input), reference(c.reference, {}, c.reference_fails_at);
  MemorySink sink;
  const Outcome outcome =
      rewrite(input, reference, sink, model::budget_holding(c.reference, c.pairs_held));
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(outcome.output, c.output);
}

// A piece of 1023 a's grows 254 times, then twice, and the third pair would take it past
// 64 MiB.
const std::string kGrowth =
    "a\n" + std::string(254, 'a') + "\na\naa\na\n" + std::string(254, 'a') + "\n";
const std::string kA1023(1023, 'a');
// Pairs past the reference reader's first block.
const std::string kFiller = [] {
  std::string pairs;
  for (int i = 0; i < 100; ++i) pairs += "x\n" + std::string(100, 'y') + "\n";
  return pairs;
}();

INSTANTIATE_TEST_SUITE_P(
    Batch, StreamedPairCases,
    ::testing::Values(
        StreamedCase{"TooLongByStreamedPairs", "keep\n" + kA1023 + "\nlost\n", kGrowth,
                     std::string::npos, 0, RewriteStatus::kPieceTooLong, "keep\r\n"},
        StreamedCase{"TooLongAcrossTheSwitch", "keep\n" + kA1023 + "\nlost\n", kGrowth,
                     std::string::npos, 2, RewriteStatus::kPieceTooLong, "keep\r\n"},
        // A failed read of reference.r is told before a piece too long, wherever it lies.
        StreamedCase{"ReadFailureAfterTooLongByStreamedPairs", kA1023 + "\n", kGrowth + "x\ny\n",
                     kGrowth.size() + 2, 0, RewriteStatus::kReferenceUnreadable, ""},
        StreamedCase{"ReadFailureAfterTooLongByHeldPairs", kA1023 + "\n", kGrowth + kFiller,
                     kGrowth.size() + kFiller.size() - 2, 3, RewriteStatus::kReferenceUnreadable,
                     ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Streamed pairs, on one thread and on two: a pair is checked against a piece once, by the
// number of the pair in the whole pass, and a piece with many changes is filed again whole.
struct StreamedRewriteCase {
  const char* name;
  std::string input, reference, expected;
};

void PrintTo(const StreamedRewriteCase& c, std::ostream* os) { *os << c.name; }

class StreamedRewriteCases : public ::testing::TestWithParam<StreamedRewriteCase> {};

TEST_P(StreamedRewriteCases, EveryPairMeetsEveryPiece) {
  const StreamedRewriteCase& c = GetParam();
  for (const unsigned threads : {1u, 2u}) {
    const Outcome outcome =
        rewrite_with(c.input, c.reference, {.threads = threads, .held_budget = 0});
    EXPECT_EQ(outcome.status, RewriteStatus::kCompleted) << threads << " threads";
    EXPECT_EQ(outcome.output, c.expected) << threads << " threads";
  }
}

std::string repeated(std::string_view text, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i) all += text;
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Batch, StreamedRewriteCases,
    ::testing::Values(
        // b->c is the first pair of the second chunk of streamed pairs.
        StreamedRewriteCase{"ChainIntoTheNextChunk", "a\n",
                            "a\nb\n" + pairs_never_found(16383) + "b\nc\n", "c\r\n"},
        // a->b is the last pair of the first chunk; the bc it makes is new to the index.
        StreamedRewriteCase{"ChainFromTheLastPairOfAChunk", "ac\n",
                            pairs_never_found(16383) + "a\nb\nbc\nX\n", "X\r\n"},
        StreamedRewriteCase{"NoChainBackAcrossChunks", "b\n",
                            "a\nb\n" + pairs_never_found(16383) + "b\na\n", "a\r\n"},
        // q->z changes the piece 71 times; bz->W finds the last of them.
        StreamedRewriteCase{"MoreThan64ChangesInAPiece", repeated("aq", 70) + "bq\n",
                            "q\nz\nbz\nW\n", repeated("az", 70) + "W\r\n"}),
    test_support::CaseName());

// A piece that grows much makes a batch's texts outgrow their bound, and its later pieces are
// put off to the next batch; that batch then reads no more than fitted. A piece is begun
// again about once, not once for every batch (which would make the work grow with the
// square of the input).
TEST(RewriteText, PiecesThatGrowArePutOffAboutOnce) {
  constexpr std::size_t kPieces = 2000;
  const std::string line = "x abcdefg";
  const std::string reference = "x\n" + std::string(110, 'y') + "\ny\nzz\n";
  const std::string grown = std::string(220, 'z') + " abcdefg\r\n";
  constexpr std::size_t kBatch = 4096;
  for (const unsigned threads : {1u, 2u}) {
    BatchCounts counts;
    const Outcome outcome = rewrite_with(
        repeated(line + "\n", kPieces), reference,
        {.threads = threads, .held_budget = 0, .stream_batch_bytes = kBatch, .counts = &counts});
    EXPECT_EQ(outcome.status, RewriteStatus::kCompleted);
    EXPECT_TRUE(outcome.output == repeated(grown, kPieces)) << threads << " threads";
    // Every batch keeps texts of at most four times its input past the input: the least
    // number of batches, and as many again at most.
    const std::size_t fewest = kPieces * (grown.size() - line.size()) / (4 * kBatch);
    EXPECT_GE(counts.streamed_passes, fewest) << threads << " threads";
    EXPECT_LE(counts.streamed_passes, 2 * fewest + 2) << threads << " threads";
    EXPECT_LE(counts.pieces_put_off, kPieces / 2) << threads << " threads";
  }
}

// Pieces that grow a byte at a time leave their old rooms behind, until the texts of a
// share are gathered into one block; the pieces' texts come through it whole.
TEST(RewriteText, StreamedTextsGatheredKeepEveryPiece) {
  constexpr std::size_t kPieces = 3000, kGrowths = 200;
  std::string reference;
  for (std::size_t i = 0; i < kGrowths; ++i) reference += "#\nx#\n";
  for (const unsigned threads : {1u, 2u}) {
    BatchCounts counts;
    std::string input, expected;
    for (std::size_t i = 0; i < kPieces; ++i) {
      const std::string number = std::to_string(i);
      input.append(number).append("#\n");
      expected.append(number).append(kGrowths, 'x').append("#\r\n");
    }
    const Outcome outcome =
        rewrite_with(input, reference, {.threads = threads, .held_budget = 0, .counts = &counts});
    EXPECT_EQ(outcome.status, RewriteStatus::kCompleted);
    EXPECT_TRUE(outcome.output == expected) << threads << " threads";
    EXPECT_GT(counts.texts_gathered, 0u) << threads << " threads";
  }
}

// A reference file whose bytes, or whose size and time of change, are others from its
// `changes_at`th seek on: as when it is edited in place while a run reads it again.
class EditedInPlace final : public ByteSource {
 public:
  EditedInPlace(std::string before, std::string after, bool version_changes, int changes_at)
      : before_(std::move(before)),
        after_(std::move(after)),
        version_changes_(version_changes),
        changes_at_(changes_at) {}
  std::ptrdiff_t read(char* buffer, std::size_t size) override {
    return (edited() ? after_ : before_).read(buffer, size);
  }
  bool seek(std::uint64_t offset) override {
    ++seeks_;
    return before_.seek(offset) && after_.seek(offset);
  }
  std::optional<FileVersion> version() const override {
    return FileVersion{42, version_changes_ && edited() ? 2 : 1};
  }

 private:
  bool edited() const { return seeks_ >= changes_at_; }
  MemorySource before_, after_;
  bool version_changes_;
  int changes_at_;
  int seeks_ = 0;
};

// One list for a whole run: a reference file found changed when it is read again for a
// batch ends the run before that batch is written, as a failed read does.
TEST(RewriteText, AReferenceFileChangedWhileReadAgainEndsTheRun) {
  struct Case {
    const char* name;
    std::string after;
    bool version_changes;
    RewriteStatus status;
    std::string output;
  };
  const std::string before = "a\nA\nb\nB\nc\nC\n";
  const Case cases[] = {
      {"unchanged", before, false, RewriteStatus::kCompleted, "A\r\nB\r\nC\r\n"},
      {"bytes of a pair", "a\nA\nb\nX\nc\nC\n", false, RewriteStatus::kReferenceUnreadable,
       "A\r\n"},
      {"time of change", before, true, RewriteStatus::kReferenceUnreadable, "A\r\n"},
  };
  for (const Case& c : cases) {
    for (const unsigned threads : {1u, 2u}) {
      MemorySource input("a\nb\nc\n");
      // The first seek starts the first pass over the streamed pairs, the second the next.
      EditedInPlace reference(before, c.after, c.version_changes, 2);
      const Outcome outcome = rewrite_with(
          input, reference, {.threads = threads, .held_budget = 0, .stream_batch_bytes = 1});
      EXPECT_EQ(outcome.status, c.status) << c.name;
      EXPECT_EQ(outcome.output, c.output) << c.name;
    }
  }
}

// A reference file that is gone after its first pass: every seek but the first fails.
class ReadableOnce final : public ByteSource {
 public:
  explicit ReadableOnce(std::string data) : source_(std::move(data)) {}
  std::ptrdiff_t read(char* buffer, std::size_t size) override {
    return source_.read(buffer, size);
  }
  bool seek(std::uint64_t offset) override { return ++seeks_ == 1 && source_.seek(offset); }

 private:
  MemorySource source_;
  int seeks_ = 0;
};

TEST(RewriteText, StreamedPairsGoneMidwayKeepThePiecesWritten) {
  MemorySource input("ab\ncd\n");
  ReadableOnce reference("a\nA\nc\nC\n");
  MemorySink sink;
  const Outcome outcome = rewrite(input, reference, sink, 0, 1);
  EXPECT_EQ(outcome.status, RewriteStatus::kReferenceUnreadable);
  EXPECT_EQ(outcome.output, "Ab\r\n");
}

// A reference file that can be read once from its start and never sought, as a pipe.
class Unseekable final : public ByteSource {
 public:
  explicit Unseekable(std::string data) : source_(std::move(data)) {}
  std::ptrdiff_t read(char* buffer, std::size_t size) override {
    return source_.read(buffer, size);
  }
  bool seek(std::uint64_t) override { return false; }

 private:
  MemorySource source_;
};

TEST(RewriteText, PairsPastTheBudgetFromAPipeAreAReadFailure) {
  for (const bool all_held : {true, false}) {
    MemorySource input("ab\ncd\n");
    Unseekable reference("a\nA\nc\nC\n");
    MemorySink sink;
    const Outcome outcome = rewrite(input, reference, sink, all_held ? kHeldPairsBudget : 0);
    EXPECT_EQ(outcome.status,
              all_held ? RewriteStatus::kCompleted : RewriteStatus::kReferenceUnreadable);
    EXPECT_EQ(outcome.output, all_held ? "Ab\r\nCd\r\n" : "");
  }
}

// Past the most pairs held, the rest are streamed when the reference file can be read
// again; from a pipe they are held as long as the budget lasts. The output is the same.
TEST(RewriteText, PairsPastTheMostHeldAreStreamedUnlessFromAPipe) {
  for (const bool pipe : {false, true}) {
    const std::string pairs = "a\nA\nc\nC\nd\nD\n";
    MemorySource file(pairs);
    Unseekable fifo(pairs);
    ByteSource& source = pipe ? static_cast<ByteSource&>(fifo) : file;
    TextReader reference(source, 8192);
    const HeldPairs held = read_held_pairs(reference, kHeldPairsBudget, 2);
    EXPECT_EQ(held.pairs.size(), pipe ? 3u : 2u) << (pipe ? "pipe" : "file");
    EXPECT_EQ(held.rest_from.has_value(), !pipe);

    MemorySource input("ab\ncd\n"), again_file(pairs);
    Unseekable again_fifo(pairs);
    TextReader input_text(input, 8192);
    TextReader reference_text(pipe ? static_cast<ByteSource&>(again_fifo) : again_file, 8192);
    MemorySink sink;
    TextWriter output(sink, 4096);
    EXPECT_EQ(rewrite_text(input_text, reference_text, output, {.held_most_pairs = 2}),
              RewriteStatus::kCompleted);
    EXPECT_EQ(sink.data(), "Ab\r\nCD\r\n");
  }
}

// Whether many pairs may occur in the text to come: a quarter of them is many.
TEST(HeldPairs, ManyMayOccurFromAQuarterOfThePairs) {
  struct Case {
    const char* name;
    std::vector<std::string> searches;
    std::string sample;
    bool many;
  };
  const Case cases[] = {
      {"one of four", {"ab", "qq", "zz", "yy"}, "xxabxx", true},
      {"one of five", {"ab", "qq", "zz", "yy", "ww"}, "xxabxx", false},
      {"long texts", {"abcdef", "bcdefg", "ghijkl"}, std::string(5000, '-') + "abcdefg", true},
      {"none", {"abcd", "efgh"}, std::string(9000, 'a'), false},
      {"no sample", {"a"}, "", false},
  };
  for (const Case& c : cases) {
    PairList pairs;
    for (const std::string& search : c.searches) pairs.add(search, "R");
    EXPECT_EQ(many_may_occur(pairs, c.sample), c.many) << c.name;
  }
}

// Past the most pairs held, pairs that occur in the text to come are held all the same.
TEST(HeldPairs, PairsPastTheMostHeldAreHeldWhereManyOccur) {
  for (const bool occur : {false, true}) {
    MemorySource file("a\nA\nc\nC\nd\nD\n");
    TextReader reference(file, 8192);
    const HeldPairs held = read_held_pairs(reference, kHeldPairsBudget, 2, occur ? "ca" : "xy");
    EXPECT_EQ(held.pairs.size(), occur ? 3u : 2u);
    EXPECT_EQ(held.rest_from.has_value(), !occur);
  }
}

}  // namespace
}  // namespace okikae
