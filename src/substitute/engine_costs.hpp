// The engine's cost model: every choice the engine makes for speed. The four decisions below
// compare costs counted in one unit, the step; the choices after them are made from counts
// of the text or the list, or fixed by a measurement (a finder's test of occurrences back to
// back, the places a unit's pass passes over at once), each beside the measurement or reason
// it stands on. A step is what scanning one byte of text for one search text costs when the
// text does not hold it (`find_substring` turning the byte away).
//
//   direct way, a piece of n bytes:  Σ over units of unit_steps(u) × (n + kScanFixedBytes)
//   indexed way, the same piece:     kKeyByteSteps × (its own work: n × key widths in use,
//                                      or through the prefilter its sweep and a step per
//                                      candidate and per width probed there, the table
//                                      entries probed, the pairs queued)
//                                    + the direct cost of each unit it queues
//                                    + kKeyByteSteps × key widths × (each change's new
//                                      bytes + twice the longest search text), to scan
//                                      around the changes
//
// A full key scan of a piece may first run the prefilter (key_prefilter.hpp): its sweep over
// every byte, then the probes for each key width at only the candidate places it finds.
//
//   prefiltered key scan, a piece of n bytes:  sweep steps × n + candidates × (kCandidateSteps
//                                                + kKeyByteSteps × key widths)
//
// Four decisions come from it, each a function below:
//   0. `prefilter_pays`: when the index is built, from the share of a sample's places that
//      are candidates: whether full scans go through the prefilter.
//   1. `index_pays`: when the plan is made, from a sample of the input, and again by every
//      rewriter after each kJudgedPieces pieces it tallied: whether the scans the index spares
//      (of the units a piece's keys do not queue) outweigh its key scan. Pieces going the
//      direct way are tallied one in kProbeOneIn, each scanned for keys for that alone.
//   2. `index_over_budget`: on every piece: the index may spend its key scan of the piece
//      (which decision 1 found to pay) and, beyond it, kIndexShare of what the direct way
//      costs the whole piece; past that, the units left are applied directly. So a piece the
//      index cannot help costs at most its key scan and (1 + kIndexShare) times the direct
//      way, and the scans after changes that decision 3 allows.
//   3. `rescan_pays`: after a change: scanning the new bytes for keys pays only while it costs
//      less than applying every later unit directly; otherwise they are.
//
// The figures come from `build-bench/okikae_micro --benchmark_filter=Cost` (CPU time, a
// 2-core Debian 12 machine, g++ 12 -O3), on Japanese prose lines holding none of the texts:
//   BM_CostPairScan     0.080 ns a byte, and 11.6 ns a scan whatever its length
//   BM_CostUnitPass     0.16 ns a byte for a unit of 8 or of 64 pairs
//   BM_CostKeyScan      0.72 to 0.92 ns a byte for each key width (1, 2 or 4 bytes)
//   BM_CostPrefilter    the prefilter's sweep: 0.080 ns a byte with AVX2, 0.154 with SSSE3,
//                       1.9 in plain C++
//   BM_CostPrefilterCandidates  a key scan through it, 4-byte keys: 0.67 ns a byte with 29%
//                       of the places candidates, 1.19 with 51%: 2.4 ns a candidate
//   On the benchmark's lists of 300 pairs and more over Japanese prose and ASCII, 60% and
//   more of the places are candidates: the prefilter is chosen on dense-enough keys only
//   (15% on the 62 full-width pairs).
//   BM_CostUnitApply    pairs that occur: the one pass is as fast as one by one at 8 pairs,
//                       faster from 16, slower below 8
#pragma once

#include <cstddef>
#include <cstdint>

namespace okikae::engine_costs {

using Steps = std::uint64_t;  // wide enough on 32-bit builds too: pieces reach 64 MiB

// One pair scanning a byte: the unit.
inline constexpr Steps kPairSteps = 1;
// A unit's one pass over a byte, whatever its size (0.16 / 0.080 ns).
inline constexpr Steps kUnitPassSteps = 2;
// The key scan of one byte for one key width, a table probe, a pair queued (0.8 / 0.080 ns).
inline constexpr Steps kKeyByteSteps = 10;
// The prefilter's sweep over a byte with AVX2, with SSSE3 and in plain C++ (BM_CostPrefilter:
// 0.080, 0.154 and 1.9 ns, / 0.080 ns).
inline constexpr Steps kAvx2SweepSteps = 1;
inline constexpr Steps kSsse3SweepSteps = 2;
inline constexpr Steps kPortableSweepSteps = 24;
// Handing one candidate place to the probes, besides the probes: its mispredicted branch
// above all (BM_CostPrefilterCandidates: 2.4 ns a candidate, less a 0.8 ns probe, / 0.080 ns).
inline constexpr Steps kCandidateSteps = 20;
// Sample bytes whose candidate places are counted to choose the prefilter: more tells little.
inline constexpr std::size_t kPrefilterSampleBytes = 64 * 1024;
// What starting a scan costs, in bytes scanned (11.6 / 0.080 ns).
inline constexpr Steps kScanFixedBytes = 144;
// The share of the direct way's cost the index may spend on a piece (decision 2). A choice,
// not a measurement: it bounds how much a piece the index cannot help costs.
inline constexpr Steps kIndexShareNumerator = 1, kIndexShareDenominator = 2;
// Queued pairs of one unit from which its one pass runs instead of its pairs one by one
// (BM_CostUnitApply); smaller units are always applied pair by pair.
inline constexpr std::size_t kUnitPassFrom = 8;
// Pieces tallied before the way is judged: enough that a unit queued by one piece in a
// hundred shows in two or three of them.
inline constexpr std::uint64_t kJudgedPieces = 256;
// Pieces going direct of which one is also scanned for keys, to tally: the key scan costs
// kKeyByteSteps a byte and key width, so one piece in 16 costs under 2 steps a byte with
// three widths, as much as one unit's pass.
inline constexpr std::uint32_t kProbeOneIn = 16;

// Steps a byte for applying a unit of `pairs` pairs directly, in its one pass or not.
constexpr Steps unit_steps(std::size_t pairs, bool one_pass) {
  return one_pass ? kUnitPassSteps : kPairSteps * pairs;
}

// Steps of applying directly, to `pieces` pieces of `bytes` bytes in all, units whose
// unit_steps add up to `steps_a_byte`.
constexpr Steps direct_steps(Steps steps_a_byte, Steps bytes, Steps pieces = 1) {
  return steps_a_byte * (bytes + pieces * kScanFixedBytes);
}

// Steps a byte of a key scan through a prefilter whose sweep takes `sweep_steps` a byte, when
// `candidate_share` of the places are candidates, each probed for `key_widths` widths at most.
constexpr double prefiltered_scan_steps(Steps sweep_steps, double candidate_share,
                                        std::size_t key_widths) {
  return static_cast<double>(sweep_steps) +
         candidate_share * static_cast<double>(kCandidateSteps + kKeyByteSteps * key_widths);
}

// Decision 0: whether a key scan with keys of `key_widths` widths costs less through a
// prefilter whose sweep takes `sweep_steps` a byte and lets `candidate_share` of the places
// through.
constexpr bool prefilter_pays(Steps sweep_steps, double candidate_share, std::size_t key_widths) {
  return prefiltered_scan_steps(sweep_steps, candidate_share, key_widths) <
         static_cast<double>(kKeyByteSteps * key_widths);
}

// Decision 1: whether the index pays on text like a sample of `bytes` bytes in `pieces`
// pieces, where `spared_a_byte` is the sum of unit_steps over the units, each weighed by the
// share of the pieces that do not hold it (those scans are what the index spares), and its
// key scan takes `key_scan_steps` a byte.
constexpr bool index_pays(double spared_a_byte, double key_scan_steps, Steps bytes, Steps pieces) {
  const double spared = spared_a_byte * static_cast<double>(bytes + pieces * kScanFixedBytes);
  return spared > key_scan_steps * static_cast<double>(bytes);
}

// Decision 2: whether the index's own `work` on a piece of `bytes` bytes, with keys of
// `key_widths` widths, has passed its key scan and its share of applying every unit
// directly, the units' unit_steps adding up to `all_units`.
constexpr bool index_over_budget(std::size_t work, std::size_t key_widths, Steps all_units,
                                 Steps bytes) {
  return kKeyByteSteps * work * kIndexShareDenominator >
         kKeyByteSteps * key_widths * bytes * kIndexShareDenominator +
             direct_steps(all_units, bytes) * kIndexShareNumerator;
}

// Decision 3: whether scanning for keys of `key_widths` widths the `changed` bytes around a
// piece's changes (each change's new bytes and the bytes around it that a search text
// over it can reach) costs less than applying directly
// to the piece, of `bytes` bytes, the units left, whose unit_steps add up to `units_left`.
constexpr bool rescan_pays(Steps changed, std::size_t key_widths, Steps units_left, Steps bytes) {
  return kKeyByteSteps * key_widths * changed < direct_steps(units_left, bytes);
}

// Choices made from counts rather than steps. Each speeds one kind of text or list and
// never changes what comes out.

// A search led by `memchr` on its pattern's last byte (find_substring.cpp) gives that lead
// up for sixteen places at a time once more than kMissesAllowed places it led to, and one
// per kLeadBytesPerMiss bytes it searched, were turned away; a search by lanes tests a middle
// byte of the pattern as well once more than kMissesAllowed places, and one per
// kLanedPlacesPerMiss places tested, were. Not measured one by one: set with the finder so
// that a byte standing at every other place of Shift_JIS text (a lead byte) stops leading
// within the first few hundred bytes, while a rare last byte never does; the benchmark's base
// workloads (prose, ASCII, full-width and half-width lists) run both leads.
inline constexpr std::size_t kMissesAllowed = 8;
inline constexpr std::size_t kLeadBytesPerMiss = 32;
inline constexpr std::size_t kLanedPlacesPerMiss = 16;

// A finder whose last find stood right where its search began tests the place where the
// next one begins before searching (find_substring.cpp): where occurrences stand back to
// back, a find costs one compare instead of a search, and where they do not the first
// failed test turns it off until a find stands at its start again. Not a count: chain-binary-250
// (every pair rewriting 255 texts back to back in every piece) went on one core from 0.253 s
// to 0.106 with it and the compares in line; ascii-300's instructions under callgrind within
// 0.1 %.

// Whether a search led by its last byte gives that lead up, after `misses` places turned
// away in `searched` bytes.
constexpr bool last_byte_too_common(std::size_t misses, std::size_t searched) {
  return misses > kMissesAllowed + searched / kLeadBytesPerMiss;
}

// Whether a search by lanes tests a middle byte too, after `wrong` places turned away of
// `laned` tested.
constexpr bool ends_too_common(std::size_t wrong, std::size_t laned) {
  return wrong > kMissesAllowed + laned / kLanedPlacesPerMiss;
}

// A byte found at one place in this many of a text, or more often, is too common to lead a
// search by `memchr`: each find costs a call, and sixteen places at a time cost less.
// Measured on one core, 8 MiB: ascii-300 from 680 to 594 ms with a share of 1/32, 602
// with 1/64, 633 with 1/16; prose-300, fullwidth-62, halfkana and long-300 within noise.
inline constexpr std::size_t kCommonByteShare = 32;

// Whether a byte seen `seen` times in `sample_bytes` bytes is too common to lead a search.
constexpr bool byte_too_common(std::size_t seen, std::size_t sample_bytes) {
  return seen * kCommonByteShare >= sample_bytes;
}

// Places a unit's pass tests together, four loads of sixteen and one branch, once sixteen
// held no place where a text can start: a sparse unit passes over text as fast as memchr
// would. Measured on one core: growth-units (units of 1-byte texts over pieces grown to
// 170 KB) 0.044 s with sixteen places at a time, 0.034 with 32, 0.035 with 64, 0.031 with
// 128; 64 also serves lines of a hundred bytes, where 128 would never start; fullwidth-62
// within noise for all.
inline constexpr std::size_t kClearRunBytes = 64;

// Keys past which the prefilter is never chosen: its 8 buckets of more than 512 keys each
// accept nearly every byte, so nearly every place would be a candidate (and its tables
// take no memory then). On the benchmark's lists of 300 pairs and more, 60% and more of
// the places are candidates already (BM_CostPrefilterCandidates above).
inline constexpr std::size_t kMostPrefilteredKeys = 4096;

// What filing pairs under a window of their search texts costs, to choose their key: a
// piece holding the window has every pair filed under it checked, so the cost grows with
// how often the window stands in the sample (`seen`, plus one so that a window the sample
// lacks still weighs its sharers) times how many search texts of the list share it
// (`shared`). The product, not a sum, makes a window many texts share (the 44 bytes of
// "https://..." that the order-url workloads' 10,000 moved addresses begin with) as poor a
// key as one the text is full of; those workloads keep either order of their halves within
// 1.5 times the other.
constexpr std::uint64_t key_cost(std::uint64_t seen, std::uint64_t shared) {
  return (seen + 1) * shared;
}

}  // namespace okikae::engine_costs
