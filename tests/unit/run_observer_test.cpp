// What a run tells its observer, checked against the plain model pair by pair: every change
// with the pair that made it, under every choice of the engine, held and streamed pairs.
#include "batch/run_observer.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/rewrite_text.hpp"
#include "common/pair.hpp"
#include "model/model.hpp"
#include "model/random_text.hpp"
#include "support/case_name.hpp"
#include "support/engine_choices.hpp"
#include "support/memory_io.hpp"

namespace okikae {
namespace {

using test_support::MemorySink;
using test_support::MemorySource;

struct Change {
  std::uint64_t pair;
  std::string before, after;
  std::vector<std::size_t> at;
  bool operator==(const Change&) const = default;
};

struct PieceSeen {
  std::string read;
  bool has_newline = false;
  std::vector<Change> changes;
  std::optional<std::string> written;  // nullopt: too long, or never written
  bool too_long = false;
  bool operator==(const PieceSeen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const PieceSeen& p) {
  os << "read [" << p.read << "] changes";
  for (const Change& c : p.changes)
    os << " (" << c.pair << ": [" << c.before << "]->[" << c.after << "])";
  return os << " written [" << p.written.value_or("-") << "]" << (p.too_long ? " too long" : "");
}

// Keeps what it is told, and checks the order of the calls as it goes.
class Recorder final : public RunObserver {
 public:
  void piece_read(std::uint64_t piece, std::string_view text, bool has_newline) override {
    EXPECT_FALSE(ended_);
    // A piece read again (put off to the next batch) starts over.
    pieces_[piece] = PieceSeen{std::string(text), has_newline, {}, std::nullopt, false};
  }
  void pair_applied(std::uint64_t piece, std::uint64_t pair, std::string_view before,
                    std::string_view after, std::span<const std::size_t> at) override {
    ASSERT_TRUE(pieces_.contains(piece));
    PieceSeen& seen = pieces_[piece];
    EXPECT_FALSE(seen.written);
    if (!seen.changes.empty()) {
      EXPECT_LT(seen.changes.back().pair, pair);
    }
    seen.changes.push_back({pair, std::string(before), std::string(after), {at.begin(), at.end()}});
  }
  void piece_written(std::uint64_t piece, std::string_view text) override {
    ASSERT_TRUE(pieces_.contains(piece));
    EXPECT_EQ(piece, next_written_);
    ++next_written_;
    pieces_[piece].written = std::string(text);
  }
  void piece_too_long(std::uint64_t piece) override {
    ASSERT_TRUE(pieces_.contains(piece));
    pieces_[piece].too_long = true;
    ended_ = true;
  }

  std::vector<PieceSeen> seen() const {
    std::vector<PieceSeen> list;
    for (const auto& [number, piece] : pieces_) {
      if (piece.written || piece.too_long) list.push_back(piece);
    }
    return list;
  }

 private:
  std::map<std::uint64_t, PieceSeen> pieces_;
  std::uint64_t next_written_ = 0;
  bool ended_ = false;
};

// Where `search` occurs in `text`, leftmost first and never overlapping.
std::vector<std::size_t> occurrences(std::string_view text, std::string_view search) {
  std::vector<std::size_t> at;
  for (std::size_t from = text.find(search); from != std::string_view::npos;
       from = text.find(search, from + search.size()))
    at.push_back(from);
  return at;
}

// What an observer must be told of a run over `input` by `reference`, from the model.
std::vector<PieceSeen> expected_calls(std::string_view input, std::string_view reference) {
  std::vector<model::Pair> pairs;
  for (const model::Pair& pair : model::pairs_of(model::delivered(reference)))
    if (can_change(pair.first, pair.second)) pairs.push_back(pair);
  std::vector<PieceSeen> calls;
  for (const std::string& read : model::cut_reads(model::delivered(input), model::kPiece)) {
    const bool has_newline = !read.empty() && read.back() == '\n';
    PieceSeen piece{
        has_newline ? read.substr(0, read.size() - 1) : read, has_newline, {}, {}, false};
    std::string text = piece.read;
    for (std::uint64_t p = 0; p < pairs.size(); ++p) {
      const auto& [search, replacement] = pairs[p];
      const auto after = model::replace_every(text, search, replacement,
                                              model::kGrowthLimit - (has_newline ? 1 : 0));
      if (!after) {
        piece.too_long = true;
        break;
      }
      if (*after == text) continue;
      piece.changes.push_back({p, text, *after, occurrences(text, search)});
      text = *after;
    }
    if (!piece.too_long) piece.written = text;
    calls.push_back(std::move(piece));
    if (calls.back().too_long) break;
  }
  return calls;
}

std::vector<PieceSeen> observed_calls(const std::string& input, const std::string& reference,
                                      RewriteSettings settings) {
  MemorySource input_source(input), reference_source(reference);
  MemorySink sink;
  TextReader input_text(input_source, 4096);
  TextReader reference_text(reference_source, 4096);
  TextWriter output(sink, 4096);
  Recorder recorder;
  settings.observer = &recorder;
  rewrite_text(input_text, reference_text, output, settings);
  return recorder.seen();
}

// Random input and pairs that match often, as the differential tests make them.
void random_run(std::uint32_t seed, std::string& input, std::string& reference) {
  model::RandomText r(seed);
  reference.clear();
  for (std::size_t lines = r.below(30); lines > 0; --lines)
    reference += r.bytes(r.chance(8) ? r.length_near({254, 255, 256}) : r.below(3)) + "\n";
  input = r.file(r.below(8), {20, 1022, 1023, 1024, 2046});
  // Ctrl-Z ends the data: the model and the tool agree on it elsewhere.
  std::erase(input, '\x1a');
  std::erase(reference, '\x1a');
}

class ObservedChoices : public ::testing::TestWithParam<test_support::ForcedChoices> {};

TEST_P(ObservedChoices, EveryChangeIsToldWithItsPair) {
  const test_support::ForcedChoices& choice = GetParam();
  if (!choice.supported()) GTEST_SKIP() << "this processor lacks the prefilter form";
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    std::string input, reference;
    random_run(seed, input, reference);
    const auto expected = expected_calls(input, reference);
    // Held pairs several threads would share, and pairs past the held ones.
    for (const std::size_t held : {std::size_t{1} << 20, std::size_t{3}}) {
      const RewriteSettings settings{.threads = 2,
                                     .batch_bytes = 100,
                                     .held_most_pairs = held,
                                     .stream_batch_bytes = 1500,
                                     .engine = choice.with(nullptr)};
      const auto seen = observed_calls(input, reference, settings);
      ASSERT_EQ(seen.size(), expected.size()) << "seed " << seed << ", " << held << " held";
      for (std::size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], expected[i]) << "seed " << seed << ", " << held << " held, piece " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engine, ObservedChoices, ::testing::ValuesIn(test_support::kEveryChoice),
                         test_support::CaseName());

TEST(RunObserver, TellsEveryPieceWhereNoPairCanChangeOne) {
  const auto seen = observed_calls("ab\ncd", "x\nx\n\ny\n", {});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (PieceSeen{"ab", true, {}, "ab", false}));
  EXPECT_EQ(seen[1], (PieceSeen{"cd", false, {}, "cd", false}));
}

TEST(RunObserver, APieceTooLongEndsWhatIsTold) {
  // "a" to 254 of it, three times over, outgrows the longest piece on the second line.
  std::string reference;
  for (int i = 0; i < 3; ++i) reference += "a\n" + std::string(254, 'a') + "\n";
  for (const std::size_t held : {std::size_t{1} << 20, std::size_t{1}}) {
    const auto seen = observed_calls("b\n" + std::string(1023, 'a') + "\nc\n", reference,
                                     {.held_most_pairs = held});
    ASSERT_EQ(seen.size(), 2u) << held << " held";
    EXPECT_EQ(seen[0].written, "b");
    EXPECT_TRUE(seen[1].too_long);
  }
}

}  // namespace
}  // namespace okikae
