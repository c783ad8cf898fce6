/*
 * Goes through the list once with a ListScanner and gathers what is told before the run. Each pair
 * is counted and its rules filed; a pair that changes something also gets a run number, from 0,
 * under which its search length and perhaps its text are kept.
 */
#include "preview/list_summary.hpp"

namespace okikae::preview {

void ListRuleFindings::add(std::uint64_t place, const ListText& text) {
  if (count++ < kSamplesKept) first.push_back({place, text.line, text.text});
}

ListSummary summarize_list(TextReader& reference) {
  ListSummary summary;
  ListScanner scanner(reference);
  ListEntry entry;
  std::size_t filed_bytes = 0;
  while (scanner.next(entry)) {
    ++summary.pairs;
    for (const ListText* text : {&entry.search, &entry.replacement}) {
      if (text->empty_after_cut) {
        summary.empty_after_cut.add(entry.place, *text);
      } else if (text->continues_line) {
        summary.cut_lines.add(entry.place, *text);
      }
      if (text->nul_ended) summary.nul_ended.add(entry.place, *text);
    }
    const unsigned rules = list_rules(entry);
    if (rules & kEmptySearch) summary.empty_search.add(entry.place, entry.search);
    if (rules & kSameTexts) summary.same_texts.add(entry.place, entry.search);
    if (!changes_text(entry)) continue;
    const std::string& search = entry.search.text;
    summary.search_sizes.push_back(static_cast<std::uint8_t>(search.size()));
    // The first text that does not fit ends the filing for good, since filed_pairs then falls
    // behind applied_pairs: with 5 filed and the sixth too large, the filed numbers stay 0 to 4
    // without a gap.
    if (summary.filed_pairs == summary.applied_pairs && summary.filed_pairs < kFiledPairs &&
        filed_bytes + search.size() <= kFiledBytes) {
      summary.filed.add(static_cast<std::uint32_t>(summary.applied_pairs), search);
      filed_bytes += search.size();
      ++summary.filed_pairs;
    }
    ++summary.applied_pairs;
  }
  summary.lone_text = scanner.lone_text();
  summary.encoding = scanner.encoding();
  summary.unreadable = scanner.failed();
  return summary;
}

}  // namespace okikae::preview
