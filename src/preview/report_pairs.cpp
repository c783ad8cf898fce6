/*
 * Reads the pair list again after a run and keeps the pairs the report has to show: table rows up
 * to a cap, pairs the findings name, and the first few that never applied. The pair numbers in the
 * findings are gathered into a sorted list first, then one pass over the entries checks each
 * against it. An entry's run number is rebuilt by counting the entries that change text, so that
 * count has to follow the run's own numbering.
 */
#include "preview/report_pairs.hpp"

#include <algorithm>

#include "preview/list_scan.hpp"

namespace okikae::preview {
namespace {

// Every pair number the findings name, sorted, once each.
std::vector<std::uint64_t> named_pairs(const RunFindings& run) {
  std::vector<std::uint64_t> named;
  for (const Samples* samples :
       {&run.damaged_cp932, &run.damaged_utf8, &run.chained, &run.shadowed, &run.straddles}) {
    for (const Sample& sample : samples->first) {
      named.push_back(sample.pair);
      named.push_back(sample.other_pair);
    }
  }
  for (const ChangedPiece& piece : run.changes) {
    // Bytes that came from the input have no pair to name. The check against the last number only
    // drops immediate repeats, to keep the list short; the sort below deals with the others.
    for (const auto* owners : {&piece.removed_by, &piece.written_by})
      for (const std::uint32_t owner : *owners)
        if (owner != kFromInput && (named.empty() || named.back() != owner)) named.push_back(owner);
  }
  // std::unique drops only neighbouring equals, so the sort comes first; the binary search in
  // gather_pairs relies on this order too.
  std::sort(named.begin(), named.end());
  named.erase(std::unique(named.begin(), named.end()), named.end());
  return named;
}

}  // namespace

ReportPairs gather_pairs(TextReader& reference, const ListSummary& list, const RunFindings& run) {
  ReportPairs pairs;
  const std::vector<std::uint64_t> named = named_pairs(run);
  pairs.rows_all = list.pairs <= kMostPairRows;
  ListScanner scanner(reference);
  ListEntry entry;
  std::uint64_t run_number = 0;
  while (scanner.next(entry)) {
    ShownPair shown{entry.place, kNotApplied, entry.search.line, entry.replacement.line,
                    {},          {},          list_rules(entry)};
    const PairFindings* findings = nullptr;
    if (changes_text(entry)) {
      // Only entries that change text take a number: if the second of three entries does not,
      // their run numbers are 0, kNotApplied and 1.
      shown.run_number = run_number++;
      const auto found = run.pairs.find(shown.run_number);
      if (found != run.pairs.end()) findings = &found->second;
    }
    // A pair the run holds no findings for counts as never applied; an entry without a run number
    // does not.
    const bool never = shown.run_number != kNotApplied && (!findings || findings->applied == 0);
    const bool named_here = shown.run_number != kNotApplied &&
                            std::binary_search(named.begin(), named.end(), shown.run_number);
    // Past 1,000 pairs, a pair is a row only when it did something or a rule concerns it.
    const bool row = pairs.rows.size() < kMostPairRows &&
                     (pairs.rows_all || shown.rules != 0 || (findings && !never) ||
                      (findings && (findings->shadowed || findings->straddles)));
    if (never) ++pairs.never_applied;
    const bool never_kept = never && pairs.never_applied_first.size() < kSamplesKept;
    // Counted even when the pair is kept below for another reason, since this is about the table
    // alone.
    if (!row) ++pairs.rows_left;
    if (!row && !named_here && !never_kept) continue;
    // The texts are copied only for pairs that are kept, so a long list does not cost two string
    // copies an entry.
    shown.search = entry.search.text;
    shown.replacement = entry.replacement.text;
    if (never_kept) pairs.never_applied_first.push_back(shown);
    if (named_here) pairs.by_run_number.emplace(shown.run_number, shown);
    // The move comes last because the two lines above still copy from `shown`.
    if (row) pairs.rows.push_back(std::move(shown));
  }
  return pairs;
}

}  // namespace okikae::preview
