// What one reading of reference.r tells before the run: how many pairs, their search
// lengths, the list-rule surprises with their first places, the list's encoding, and the
// search texts filed for the checks that need them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/text_reader.hpp"
#include "preview/encoding.hpp"
#include "preview/list_scan.hpp"
#include "preview/search_index.hpp"

namespace okikae::preview {

// First places kept of each kind of finding; the rest are counted.
inline constexpr std::size_t kSamplesKept = 20;

// Pairs whose search texts are filed for the shadowed and piece-boundary checks, at most
// (okikae holds as many), and the bytes of texts filed at most.
inline constexpr std::size_t kFiledPairs = 131072;
inline constexpr std::size_t kFiledBytes = std::size_t{16} * 1024 * 1024;

// A list rule met at one place of reference.r.
struct ListSample {
  std::uint64_t place = 0;  // the pair's place (for a lone last text: pairs read + 1)
  std::uint64_t line = 0;   // its line in reference.r
  std::string text;         // the text concerned
};

struct ListRuleFindings {
  std::uint64_t count = 0;
  std::vector<ListSample> first;
  void add(std::uint64_t place, const ListText& text);
};

struct ListSummary {
  std::uint64_t pairs = 0;                 // pairs read, skipped ones counted
  std::uint64_t applied_pairs = 0;         // pairs okikae applies (a non-empty search text other
                                           // than its replacement)
  std::vector<std::uint8_t> search_sizes;  // by the number okikae's run gives a pair it applies
  Encoding encoding = Encoding::kAscii;
  ListRuleFindings cut_lines;         // texts that are later sections of a line past 254 bytes
  ListRuleFindings empty_after_cut;   // the empty texts after a multiple of 255 bytes
  ListRuleFindings nul_ended;         // texts a zero byte ended early
  ListRuleFindings empty_search;      // pairs skipped for their empty search text
  ListRuleFindings same_texts;        // pairs whose replacement is their search text
  std::optional<ListText> lone_text;  // the lone last text, ignored
  SearchIndex filed;                  // the search texts of the first pairs applied
  std::uint64_t filed_pairs = 0;      // how many are filed
  bool unreadable = false;            // reading reference.r failed
};

// Reads all of `reference` (from where it stands) once.
ListSummary summarize_list(TextReader& reference);

}  // namespace okikae::preview
