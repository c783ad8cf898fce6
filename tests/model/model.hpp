// The plain algorithm of a run, written as directly as it can be: whole strings, a
// std::string::find loop, no blocks and no engines. It is the oracle that the tool's
// readers, replacement engines and streams are compared with, and it shares no code with
// them on purpose.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace okikae::model {

inline constexpr std::size_t kNever = std::string_view::npos;
inline constexpr std::size_t kPiece = 1023;   // bytes of one input read, line end included
inline constexpr std::size_t kSection = 255;  // bytes of one reference.r read, the same
inline constexpr std::size_t kGrowthLimit = std::size_t{64} * 1024 * 1024;

// The bytes a text file delivers: those before its first Ctrl-Z, each CR LF as LF.
std::string delivered(std::string_view raw);

// Delivered bytes cut into reads of at most `capacity` bytes, each ending after its
// first newline byte.
std::vector<std::string> cut_reads(std::string_view text, std::size_t capacity);

using Pair = std::pair<std::string, std::string>;

// The pairs of a reference file's delivered bytes: 255-byte sections taken two by two,
// each without its newline byte and cut at its first zero byte; a lone last one dropped.
std::vector<Pair> pairs_of(std::string_view text);

// `line` with every occurrence of `search` replaced, leftmost first, not overlapping, never
// searching what was inserted; `line` as it is for an empty search text; nullopt when the
// result would be longer than `limit`.
std::optional<std::string> replace_every(std::string_view line, std::string_view search,
                                         std::string_view replacement,
                                         std::size_t limit = kGrowthLimit);

// Delivered bytes as written to a text file: every newline byte as CR LF.
std::string written(std::string_view text);

// A byte source: its bytes, and after how many of them a read fails (kNever: none does).
struct Source {
  std::string_view bytes;
  std::size_t fail_at = kNever;
};

enum class Status { kCompleted, kInputUnreadable, kReferenceUnreadable, kPieceTooLong };

struct Rewrite {
  Status status = Status::kCompleted;
  std::string output;  // the bytes written, line ends as CR LF
};

// Told every change of a run, pair by pair: the piece's number (from 0), the pair's number
// among those that can change a text (a non-empty search text other than its replacement,
// from 0 in list order), the piece before the pair and after it.
using PairHook = std::function<void(std::size_t piece, std::size_t pair, const std::string& before,
                                    const std::string& after)>;

// A whole run on streams: every piece of `input` through every pair of `reference`;
// `hook`, when set, is told every pair that changed a piece.
Rewrite rewrite(Source input, Source reference, const PairHook& hook = {});

}  // namespace okikae::model
