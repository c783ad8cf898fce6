/*
 * Turns the sections of the list into pairs, two in a row being a search text and its replacement,
 * and tells which list rules each pair shows. The scanner carries its line number and whether the
 * last section ended its line from one read to the next; list_rules works from the flags read_text
 * sets.
 */
#include "preview/list_scan.hpp"

#include "common/limits.hpp"
#include "common/pair.hpp"

namespace okikae::preview {

unsigned list_rules(const ListEntry& entry) {
  unsigned rules = 0;
  for (const ListText* text : {&entry.search, &entry.replacement}) {
    if (text->continues_line) rules |= kCutLine;
    if (text->empty_after_cut) rules |= kEmptyAfterCut;
    if (text->nul_ended) rules |= kNulEnded;
  }
  if (entry.search.text.empty()) {
    rules |= kEmptySearch;
  } else if (entry.search.text == entry.replacement.text) {
    rules |= kSameTexts;
  }
  return rules;
}

bool changes_text(const ListEntry& entry) {
  return can_change(entry.search.text, entry.replacement.text);
}

bool ListScanner::read_text(ListText& text) {
  const auto line = reference_.read_line(kSectionCapacity);
  if (!line) return false;
  detector_.feed(line->text);
  if (line->has_newline) detector_.feed("\n");
  const std::size_t zero = line->text.find('\0');
  text.text.assign(line->text.substr(0, zero));
  text.nul_ended = zero != std::string_view::npos;
  text.line = line_;
  // Both flags need the state the previous section left, so they are set before line_goes_on_
  // changes. A section that starts with a zero byte does not count as empty here.
  text.continues_line = line_goes_on_;
  text.empty_after_cut = line_goes_on_ && line->text.empty();
  line_goes_on_ = !line->has_newline;
  if (line->has_newline) ++line_;
  return true;
}

bool ListScanner::next(ListEntry& entry) {
  if (!read_text(entry.search)) return false;
  if (!read_text(entry.replacement)) {
    lone_ = entry.search;
    return false;
  }
  entry.place = ++places_;
  return true;
}

}  // namespace okikae::preview
