// What watching a run finds: per pair, per kind of trap, the changed lines and the input's
// shape. Details are kept for the first places only; everything is counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "preview/encoding.hpp"

namespace okikae::preview {

// Who a byte of a changed piece comes from: the input, or the pair (as numbered by the run)
// that wrote it.
inline constexpr std::uint32_t kFromInput = 0xFFFFFFFF;

// One place of the input where a pair met something worth a warning.
struct Sample {
  std::uint64_t pair = 0;   // the pair, as numbered by the run
  std::uint64_t line = 0;   // line of the input, from 1
  std::string context;      // bytes around the place, as the pair met them
  std::size_t mark_at = 0;  // the occurrence within `context`
  std::size_t mark_size = 0;
  std::uint64_t other_pair = 0;  // chain, shadowed: the earlier pair concerned
  friend bool operator==(const Sample&, const Sample&) = default;
};

struct Samples {
  std::uint64_t count = 0;
  std::vector<Sample> first;
  // Counts one more; true when its details are to be kept (then push to `first`).
  bool counts_kept();
  friend bool operator==(const Samples&, const Samples&) = default;
};

struct PairFindings {
  std::uint64_t applied = 0;        // occurrences replaced
  std::uint64_t lines_changed = 0;  // lines in which it replaced something
  std::uint64_t last_line = 0;      // the last of them, from 1 (0: none yet)
  std::uint64_t damaged_cp932 = 0;  // occurrences splitting a code page 932 character
  std::uint64_t damaged_utf8 = 0;   // occurrences splitting a UTF-8 character
  std::uint64_t chained = 0;        // occurrences over bytes an earlier pair wrote
  std::uint64_t shadowed = 0;       // pieces that held its text but earlier pairs left none
  std::uint64_t straddles = 0;      // occurrences across a piece boundary, not replaced
  friend bool operator==(const PairFindings&, const PairFindings&) = default;
};

// A changed piece of the input, as shown: its text before and after, with who made each
// changed byte.
struct ChangedPiece {
  std::uint64_t line = 0;    // from 1
  std::uint64_t offset = 0;  // bytes of its line before it
  bool whole_line = true;    // the piece is its whole line
  bool has_newline = false;
  std::string before;      // the piece as read
  std::string after;       // the piece as okikae writes it (its text, no line end)
  bool cut_short = false;  // `before` or `after` holds only the first bytes
  bool tracked = true;     // who made each byte is known (the piece did not grow huge)
  std::vector<std::uint32_t> removed_by;  // per byte of `before`: the pair that replaced it
  std::vector<std::uint32_t> written_by;  // per byte of `after`: the pair that wrote it
  friend bool operator==(const ChangedPiece&, const ChangedPiece&) = default;
};

struct InputSummary {
  std::uint64_t bytes = 0;  // bytes read, a line end counting one
  std::uint64_t lines = 0;
  std::uint64_t pieces = 0;
  std::uint64_t long_lines = 0;  // lines read in more than one piece
  Encoding encoding = Encoding::kAscii;
  friend bool operator==(const InputSummary&, const InputSummary&) = default;
};

// Where okikae would stop: the piece that would grow past its limit.
struct TooLong {
  std::uint64_t line = 0;
  std::uint64_t offset = 0;  // bytes of its line before the piece
  friend bool operator==(const TooLong&, const TooLong&) = default;
};

struct RunFindings {
  InputSummary input;
  std::unordered_map<std::uint64_t, PairFindings> pairs;  // by the run's number; only pairs
                                                          // with something to tell
  Samples damaged_cp932;
  Samples damaged_utf8;
  Samples chained;
  Samples shadowed;
  Samples straddles;
  std::vector<ChangedPiece> changes;  // the changed pieces of the first lines shown
  std::uint64_t changed_lines = 0;    // every line in which a pair replaced something
  std::uint64_t lines_shown = 0;      // of those, the ones in `changes`
  std::optional<TooLong> too_long;
  std::uint64_t boundaries = 0;  // piece boundaries within lines
  friend bool operator==(const RunFindings&, const RunFindings&) = default;
};

}  // namespace okikae::preview
