// Microbenchmarks of the substitution kernel and the text reader, on generated Shift_JIS-like
// lines (fixed seed, so every run measures the same bytes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/limits.hpp"
#include "common/pair.hpp"
#include "common/pair_list.hpp"
#include "common/text_reader.hpp"
#include "substitute/pair_index.hpp"
#include "substitute/piece_rewriter.hpp"
#include "substitute/replace_all.hpp"
#include "substitute/unit_replacer.hpp"
#include "support/memory_io.hpp"

namespace {

using okikae::Pair;

// Words of two-byte characters, drawn with a skewed distribution so that some are frequent.
class Corpus {
 public:
  explicit Corpus(std::uint32_t seed) : rng_(seed) {
    for (int i = 0; i < 4000; ++i) words_.push_back(make_word());
  }

  // A line of about `target` bytes (without line end): words and particles.
  std::string line(std::size_t target) {
    std::string out;
    while (out.size() < target) {
      out += pick_word();
      out += particle();
      if (next(8) == 0) out += "\x81\x42";  // 。
    }
    return out;
  }

  // `count` pairs: up to 300 search texts taken from the words in use, the rest made of
  // level-2 kanji that the lines never hold.
  std::vector<Pair> pairs(std::size_t count) {
    std::vector<Pair> out;
    const std::size_t occurring = count <= 300 ? count : count / 10;
    for (std::size_t i = 0; i < count; ++i) {
      Pair pair;
      if (i < occurring) {
        pair.search = words_[next(1500)];
      } else {
        for (std::size_t n = 2 + next(4); n > 0; --n) pair.search += reserved_kanji();
      }
      switch (next(4)) {
        case 0:
          pair.replacement = pair.search.substr(0, 2);
          break;
        case 1:
          pair.replacement = words_[next(3000)] + pair.search;
          break;
        default:
          pair.replacement = words_[next(3000)];
          break;
      }
      if (pair.replacement == pair.search) pair.replacement += "\x82\xa0";
      out.push_back(std::move(pair));
    }
    // Absent pairs spread among the occurring ones.
    std::shuffle(out.begin(), out.end(), rng_);
    return out;
  }

 private:
  std::size_t next(std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(rng_);
  }

  static void put(std::string& out, unsigned lead, unsigned trail) {
    out += static_cast<char>(lead);
    out += static_cast<char>(trail);
  }

  std::string make_word() {
    std::string word;
    const std::size_t kind = next(10);
    const std::size_t length = kind < 6 ? 2 + next(3) : 3 + next(4);
    for (std::size_t i = 0; i < length; ++i) {
      if (kind < 6) {  // kanji, leads 0x89-0x97, any trail
        unsigned trail = 0x40 + static_cast<unsigned>(next(188));
        if (trail >= 0x7F) ++trail;
        put(word, 0x89 + static_cast<unsigned>(next(15)), trail);
      } else {  // katakana
        unsigned trail = 0x40 + static_cast<unsigned>(next(86));
        if (trail >= 0x7F) ++trail;
        put(word, 0x83, trail);
      }
    }
    return word;
  }

  std::string reserved_kanji() {
    std::string out;
    put(out, 0xE0 + static_cast<unsigned>(next(10)), 0xA0 + static_cast<unsigned>(next(93)));
    return out;
  }

  std::string particle() {
    static constexpr unsigned kTrails[] = {0xCD, 0xAA, 0xF0, 0xC9, 0xCC, 0xC5, 0xC6, 0xE0};
    std::string out;
    put(out, 0x82, kTrails[next(std::size(kTrails))]);
    return out;
  }

  const std::string& pick_word() {
    // Skewed: the square of a uniform draw favours the first words.
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
    return words_[static_cast<std::size_t>(u * u * static_cast<double>(words_.size()))];
  }

  std::mt19937 rng_;
  std::vector<std::string> words_;
};

std::vector<std::string> prose_lines(std::size_t count) {
  Corpus corpus(7);
  std::mt19937 rng(11);
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < count; ++i)
    lines.push_back(corpus.line(std::uniform_int_distribution<std::size_t>(20, 200)(rng)) + "\n");
  return lines;
}

// replace_all on one line: a search text that occurs (Arg 1) or does not (Arg 0).
void BM_ReplaceAll(benchmark::State& state) {
  const bool occurs = state.range(0) != 0;
  Corpus corpus(3);
  const std::string line = corpus.line(160) + "\n";
  const std::string search = occurs ? line.substr(20, 4) : std::string("\xe5\xa1\xe5\xa2");
  const std::string replacement = "\x83\x65\x83\x58\x83\x67";  // テスト
  std::string out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(okikae::replace_all(line, search, replacement, out));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_ReplaceAll)->ArgName("occurs")->Arg(0)->Arg(1);

// replace_all on a full piece with many occurrences of a short search text.
void BM_ReplaceAllDense(benchmark::State& state) {
  std::string line;
  while (line.size() + 4 < okikae::kPieceCapacity) line += "ab\x82\xa0";
  line += "\n";
  std::string out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(okikae::replace_all(line, "ab", "xyz", out));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_ReplaceAllDense);

// PieceRewriter::rewrite over prose lines with 0, 300 or 3000 pairs.
void BM_PieceRewriter(benchmark::State& state) {
  const auto pair_count = static_cast<std::size_t>(state.range(0));
  const std::vector<std::string> lines = prose_lines(4096);
  okikae::PieceRewriter rewriter(Corpus(5).pairs(pair_count));
  std::size_t next = 0, bytes = 0;
  for (auto _ : state) {
    const std::string& line = lines[next];
    next = (next + 1) % lines.size();
    auto result = rewriter.rewrite(line);
    benchmark::DoNotOptimize(result);
    bytes += line.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_PieceRewriter)->ArgName("pairs")->Arg(0)->Arg(300)->Arg(3000);

// A batch of 64 KiB of short lines (20 to 60 bytes, as manual pages and logs have them)
// through the indexed way with 300 pairs: every piece's keys found by one survey of the
// batch (Arg 0) or by a scan of each piece (Arg 1). Items are pieces: the time per item is
// what a short piece costs, most of it the fixed cost of a piece.
void BM_ShortPieces(benchmark::State& state) {
  const auto sweep =
      state.range(0) == 0 ? okikae::KeySweep::kWholeBatch : okikae::KeySweep::kPerPiece;
  Corpus corpus(7);
  std::mt19937 rng(13);
  std::string batch;
  std::vector<std::pair<std::size_t, std::size_t>> pieces;
  while (batch.size() < 64 * 1024) {
    const std::string line = corpus.line(std::uniform_int_distribution<std::size_t>(14, 54)(rng));
    pieces.emplace_back(batch.size(), line.size());
    batch += line + "\r\n";
  }
  okikae::EngineChoices choices;
  choices.way = okikae::Strategy::kIndexed;
  choices.sweep = sweep;
  okikae::PieceRewriter rewriter(corpus.pairs(300), batch, choices);
  for (auto _ : state) {
    const okikae::PieceRewriter::Survey survey(rewriter, batch);
    for (const auto& [at, size] : pieces) {
      auto result = rewriter.rewrite(std::string_view(batch).substr(at, size));
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * batch.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pieces.size()));
}
BENCHMARK(BM_ShortPieces)->ArgName("per_piece")->Arg(0)->Arg(1);

// The key filters' sweep over 64 KiB of prose for the 4-byte keys of 300 pairs, in windows
// of Arg 1 bytes as rescans sweep them, in plain C++ (Arg 0 = 0) and with AVX2 (Arg 0 = 1,
// plain C++ where the processor lacks it).
void BM_FilterSweep(benchmark::State& state) {
  const auto form = state.range(0) == 0 ? okikae::FilterForm::kPortable : okikae::FilterForm::kAvx2;
  const auto window = static_cast<std::size_t>(state.range(1));
  std::string text;
  for (const std::string& line : prose_lines(600)) text += line;
  text.resize(64 * 1024);
  const okikae::PairList pairs(Corpus(5).pairs(300));
  const okikae::PairIndex index(pairs, text, okikae::Prefilter::kOff, form);
  const okikae::KeyFilters filters = index.filters();
  const okikae::FilterSweep sweep = okikae::filter_sweep(form, filters.widths);
  std::vector<std::uint32_t> places(okikae::kFilterBlock);
  for (auto _ : state) {
    for (std::size_t at = 0; at + window <= text.size(); at += window)
      benchmark::DoNotOptimize(sweep(filters, text, at, at + window, places.data()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FilterSweep)
    ->ArgNames({"avx2", "window"})
    ->ArgsProduct({{0, 1}, {16, 24, 32, 48, 64, 1024}});

// The inputs of the engine's cost model (substitute/engine_costs.hpp), each on prose lines
// that hold none of the search texts, so every figure is the cost of looking and not finding.

// Search texts of `width` bytes that the prose never holds but whose last byte it often
// does: a lead byte it never uses, then the trail bytes of its particles.
std::vector<Pair> absent_pairs(std::size_t count, std::size_t width) {
  static constexpr unsigned char kTrails[] = {0xCD, 0xAA, 0xF0, 0xC9, 0xCC, 0xC5, 0xC6, 0xE0};
  std::vector<Pair> pairs(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string& search = pairs[i].search;
    for (std::size_t b = 0; b < width; ++b)
      search.push_back(static_cast<char>(b % 2 == 0 && b + 1 < width ? 0xE0 + (i + b) % 10
                                                                     : kTrails[(i + b) % 8]));
    if (width == 1) search.front() = static_cast<char>(0x01 + i % 8);
    pairs[i].replacement.push_back('x');
  }
  return pairs;
}

// One pair scanning a line of `bytes` bytes: the unit of the model, a step per byte, and
// from two lengths the fixed cost of a scan, in bytes.
void BM_CostPairScan(benchmark::State& state) {
  const std::string line = Corpus(3).line(static_cast<std::size_t>(state.range(0)));
  const Pair pair = absent_pairs(1, 4).front();
  std::string out;
  for (auto _ : state) benchmark::DoNotOptimize(okikae::replace_all(line, pair.search, "x", out));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_CostPairScan)->ArgName("bytes")->Arg(16)->Arg(1000);

// A unit's one pass over a line, for a unit of `pairs` pairs of 4-byte search texts.
void BM_CostUnitPass(benchmark::State& state) {
  const std::string line = Corpus(3).line(1000);
  const okikae::PairList pairs(absent_pairs(static_cast<std::size_t>(state.range(0)), 4));
  const okikae::UnitReplacer replacer(pairs);
  std::string out;
  for (auto _ : state)
    benchmark::DoNotOptimize(replacer.replace(line, out, okikae::kMaxRewrittenPiece, nullptr));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_CostUnitPass)->ArgName("pairs")->Arg(8)->Arg(64);

// A unit of `pairs` pairs whose search texts all occur, each about once in a 1000-byte
// line: applied in its one pass (Arg 1) or pair by pair (Arg 0). Where the pass starts to
// win is the unit size from which it runs. The texts are two kanji, the first of one lead
// range and the second of another, so no text can begin inside another or across two.
void BM_CostUnitApply(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const bool one_pass = state.range(1) != 0;
  std::vector<Pair> pairs(count);
  for (std::size_t i = 0; i < count; ++i) {
    pairs[i].search = {static_cast<char>(0x89 + i % 6), static_cast<char>(0x40 + i / 6),
                       static_cast<char>(0x90 + i % 7), static_cast<char>(0x41 + i % 50)};
    pairs[i].replacement.push_back('x');
  }
  std::string line;
  for (std::size_t i = 0; line.size() < 1000; ++i)
    line += (i % 4 == 0 ? pairs[(i / 4) % count].search : std::string("\x82\xcd\x82\xaa"));
  const okikae::PairList list(pairs);
  const okikae::UnitReplacer replacer(list);
  std::string out, next;
  for (auto _ : state) {
    if (one_pass) {
      benchmark::DoNotOptimize(replacer.replace(line, out, okikae::kMaxRewrittenPiece, nullptr));
    } else {
      out = line;
      for (const Pair& pair : pairs)
        if (okikae::replace_all(out, pair.search, pair.replacement, next) ==
            okikae::ReplaceResult::kReplaced)
          out.swap(next);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_CostUnitApply)->ArgNames({"pairs", "one_pass"})->ArgsProduct({{2, 4, 8, 16}, {0, 1}});

// The key scan of a line, with 300 pairs filed under keys of one width (1, 2 or 4 bytes).
void BM_CostKeyScan(benchmark::State& state) {
  const std::string line = Corpus(3).line(1000);
  const okikae::PairList pairs(absent_pairs(300, static_cast<std::size_t>(state.range(0))));
  const okikae::PairIndex index(pairs, line, okikae::Prefilter::kOff);
  okikae::PairIndex::Scan scan(index, pairs.size());
  for (auto _ : state) {
    scan.begin_piece();
    scan.scan(line, 0);
    benchmark::DoNotOptimize(scan.next());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_CostKeyScan)->ArgName("width")->Arg(1)->Arg(2)->Arg(4);

// The prefilter's sweep over a line, in one form (0 plain C++, 1 SSSE3, 2 AVX2), for 300 keys
// of 4 bytes, every byte of them 0x80 or above, over a line of ASCII: the sweep alone, with
// no candidate handed on.
void BM_CostPrefilter(benchmark::State& state) {
  constexpr okikae::Prefilter kForms[] = {okikae::Prefilter::kPortable, okikae::Prefilter::kSsse3,
                                          okikae::Prefilter::kAvx2};
  const okikae::Prefilter form = kForms[state.range(0)];
  if (!okikae::prefilter_supported(form)) {
    state.SkipWithError("this processor lacks the form");
    return;
  }
  const std::string line(1000, 'a');
  std::vector<okikae::KeyPrefilter::Key> keys;
  for (std::uint32_t k = 0; k < 300; ++k) keys.push_back({0x80808080u | (k * 0x01030507u), 4});
  const okikae::KeyPrefilter prefilter(keys, form);
  for (auto _ : state) {
    std::size_t candidates = 0;
    prefilter.for_each_candidate(line, [&](std::size_t, std::uint8_t) { ++candidates; });
    benchmark::DoNotOptimize(candidates);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_CostPrefilter)->ArgName("form")->Arg(0)->Arg(1)->Arg(2);

// A key scan through the prefilter (best form) where `share` percent of the places of a
// Japanese prose line are candidates, each probed for one width: what a candidate costs
// beyond the sweep, from the slope between shares.
void BM_CostPrefilterCandidates(benchmark::State& state) {
  const std::string line = Corpus(3).line(1000);
  const auto share = static_cast<std::size_t>(state.range(0));
  // 4-byte keys at chosen places of the line, each standing there only with its last byte
  // changed: the places pass the prefilter and are probed, and nothing is queued.
  std::vector<okikae::Pair> pairs;
  for (std::size_t at = 0; share > 0 && at + 4 <= line.size(); at += 100 / share) {
    std::string search = line.substr(at, 4);
    search[3] = static_cast<char>(search[3] ^ 0x01);
    pairs.push_back({search, "x"});
  }
  if (pairs.empty()) pairs.push_back({"\x01\x02\x03\x04", "x"});
  const okikae::PairList list(pairs);
  const okikae::PairIndex index(list, line, okikae::best_prefilter());
  okikae::PairIndex::Scan scan(index, list.size());
  for (auto _ : state) {
    scan.begin_piece();
    scan.scan(line, 0);
    benchmark::DoNotOptimize(scan.next());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
  // The candidates a scan meets, a share of the line's places: the same keys' prefilter.
  std::vector<okikae::KeyPrefilter::Key> keys;
  for (const okikae::Pair& pair : pairs) {
    std::uint32_t bytes = 0;
    for (std::size_t j = 0; j < 4; ++j)
      bytes |= static_cast<std::uint32_t>(static_cast<unsigned char>(pair.search[j])) << (8 * j);
    keys.push_back({bytes, 4});
  }
  std::size_t candidates = 0;
  okikae::KeyPrefilter(keys, okikae::Prefilter::kPortable)
      .for_each_candidate(line, [&](std::size_t, std::uint8_t) { ++candidates; });
  state.counters["candidate_share"] =
      static_cast<double>(candidates) / static_cast<double>(line.size());
}
BENCHMARK(BM_CostPrefilterCandidates)->ArgName("share")->Arg(0)->Arg(10)->Arg(50);

// TextReader over an in-memory CR LF text, piece by piece, as the tool reads its input.
void BM_TextReader(benchmark::State& state) {
  const std::size_t line_bytes = static_cast<std::size_t>(state.range(0));
  Corpus corpus(9);
  std::string text;
  while (text.size() < (std::size_t{8} << 20)) text += corpus.line(line_bytes) + "\r\n";
  okikae::test_support::MemorySource source(text);
  okikae::TextReader reader(source);
  std::size_t pieces = 0;
  for (auto _ : state) {
    reader.rewind();
    while (const auto piece = reader.read_line(okikae::kPieceCapacity)) {
      benchmark::DoNotOptimize(piece->text.data());
      ++pieces;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(pieces));
}
BENCHMARK(BM_TextReader)->ArgName("line_bytes")->Arg(100)->Arg(6000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
