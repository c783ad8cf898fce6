// The pairs a report names, read again from reference.r after the run: the rows of its
// table of pairs and every pair a warning or a change mark names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/text_reader.hpp"
#include "preview/findings.hpp"
#include "preview/list_summary.hpp"

namespace okikae::preview {

// Rows of the table of pairs at most; the other pairs are counted.
inline constexpr std::size_t kMostPairRows = 1000;

inline constexpr std::uint64_t kNotApplied = ~std::uint64_t{0};

struct ShownPair {
  std::uint64_t place = 0;                 // in the list, from 1
  std::uint64_t run_number = kNotApplied;  // as the run numbers it; kNotApplied when okikae
                                           // skips it
  std::uint64_t line = 0;                  // line of its search text in reference.r
  std::uint64_t replacement_line = 0;
  std::string search;
  std::string replacement;
  unsigned rules = 0;  // ListRule bits
};

struct ReportPairs {
  std::vector<ShownPair> rows;                       // in list order
  std::uint64_t rows_left = 0;                       // pairs not among the rows
  bool rows_all = true;                              // every pair is a row
  std::map<std::uint64_t, ShownPair> by_run_number;  // every pair the report names
  std::uint64_t never_applied = 0;                   // pairs okikae applies that replaced nothing
  std::vector<ShownPair> never_applied_first;
};

// Reads `reference` from where it stands again and picks the pairs `run` names.
ReportPairs gather_pairs(TextReader& reference, const ListSummary& list, const RunFindings& run);

}  // namespace okikae::preview
