// The report of a preview, built once from what was found and written out as HTML or as
// plain text: warnings first, then the pairs, the changed lines and the summary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "preview/findings.hpp"
#include "preview/list_summary.hpp"
#include "preview/report_pairs.hpp"
#include "preview/segments.hpp"

namespace okikae::preview {

// What a report is made from.
struct ReportSources {
  std::string_view input_name;      // as given
  std::string_view reference_name;  // as given
  const ListSummary& list;
  const RunFindings& run;
  const ReportPairs& pairs;
};

// Marks a byte of a warning's context: the place it is about.
inline constexpr std::uint32_t kMarked = 0;

struct WarningPlace {
  std::string where;             // "line 12" or "reference.r line 3"
  std::string pair;              // the pair concerned, "#4 ア → イ"; may be empty
  std::vector<Segment> context;  // the text around it, the place owned by kMarked
  std::string note;              // more about it; may be empty
};

struct Warning {
  std::string title;
  std::uint64_t count = 0;
  std::string explanation;
  std::vector<WarningPlace> places;  // the first ones
};

struct PairRow {
  std::uint64_t place = 0;
  std::uint64_t line = 0;
  std::vector<Segment> search;
  std::vector<Segment> replacement;
  std::uint64_t applied = 0;
  std::uint64_t lines_changed = 0;
  bool applies = true;             // okikae applies the pair at all
  std::vector<std::string> flags;  // short words: "damaged 3", "never applied", ...
};

struct ShownChange {
  std::string where;            // "line 12", or "line 12, bytes 1023-2045"
  std::vector<Segment> before;  // owners: the pair (run number) that replaced each part
  std::vector<Segment> after;   // owners: the pair that wrote each part
  bool cut_short = false;
};

// Who a mark names: the pair's place and its texts, for a title and a label.
struct MarkName {
  std::uint64_t place = 0;
  std::string title;  // "#4 (reference.r line 7): ア → イ"
};

struct Report {
  std::string title;  // names the input and the list
  std::vector<Warning> warnings;
  std::vector<PairRow> pairs;
  std::uint64_t pairs_left = 0;  // pairs not among the rows
  bool pairs_all = true;
  std::vector<ShownChange> changes;
  std::uint64_t changed_lines = 0;
  std::uint64_t changed_lines_left = 0;
  std::vector<std::pair<std::string, std::string>> summary;  // label, value
  std::vector<std::pair<std::uint32_t, MarkName>> marks;     // by run number, sorted
  std::string stop;  // where okikae would stop; empty when it completes

  // The mark name of run number `pair`; nullptr when unknown.
  const MarkName* mark(std::uint32_t pair) const;
};

// Builds the report of `sources`.
Report build_report(const ReportSources& sources);

// The report as one self-contained HTML page (UTF-8).
std::string html_report(const Report& report);

// The report as plain text (UTF-8), with ANSI colours when `colour`.
std::string text_report(const Report& report, bool colour);

}  // namespace okikae::preview
