// Watches okikae's run piece by piece and pair by pair and keeps what the report shows:
// counts per pair, the traps met (damaged characters, chains, shadowed pairs, texts across
// piece boundaries), the first changed lines with who made each byte, the input's shape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/run_observer.hpp"
#include "preview/encoding.hpp"
#include "preview/findings.hpp"
#include "preview/list_summary.hpp"

namespace okikae::preview {

// Longest piece whose bytes are followed one by one; a piece grown past it is still
// counted and judged, but its owners and marks are no longer kept.
inline constexpr std::size_t kMostTrackedBytes = std::size_t{256} * 1024;

// Bytes of a changed piece kept for showing, each side.
inline constexpr std::size_t kMostShownBytes = std::size_t{16} * 1024;

// The origin of a byte a pair wrote.
inline constexpr std::uint16_t kNoOrigin = 0xFFFF;

class PreviewObserver final : public RunObserver {
 public:
  // `list` must outlive the observer; `lines_shown` changed lines are kept in full.
  PreviewObserver(const ListSummary& list, std::size_t lines_shown)
      : list_(list), lines_shown_(lines_shown) {}

  void piece_read(std::uint64_t piece, std::string_view text, bool has_newline) override;
  void pair_applied(std::uint64_t piece, std::uint64_t pair, std::string_view before,
                    std::string_view after, std::span<const std::size_t> at) override;
  void piece_written(std::uint64_t piece, std::string_view text) override;
  void piece_too_long(std::uint64_t piece) override;

  // Everything found; call once, after the run.
  RunFindings finish();

 private:
  // What one pair did to one piece, counted into the findings once the piece is written
  // (a piece put off to the next batch starts over). Kept small: a piece of a streamed
  // batch waits with one for every pair that changed it.
  struct Tally {
    std::uint64_t pair = 0;
    std::uint32_t applied = 0;
    std::uint32_t damaged_cp932 = 0;
    std::uint32_t damaged_utf8 = 0;
    std::uint32_t chained = 0;
  };
  // What is followed of a piece some pair changed.
  struct Changed {
    std::string original;                              // the piece as read
    std::vector<Tally> tallies;                        // one per pair that changed it, in
                                                       // ascending order of pairs
    std::vector<std::pair<Samples*, Sample>> samples;  // first places, waiting likewise
    bool tracked = true;                               // the per-byte maps below are kept
    std::vector<std::uint32_t> owner;       // per byte of the text now: kFromInput or its pair
    std::vector<std::uint16_t> origin;      // per byte now: its place in `original` (a piece
                                            // as read fits), or kNoOrigin for bytes a pair wrote
    std::vector<std::uint32_t> removed_by;  // per byte of `original`: the pair that replaced it
  };
  struct Piece {
    std::uint64_t line = 0;  // from 1
    std::uint64_t offset = 0;
    bool whole_line = true;
    bool has_newline = false;
    std::unique_ptr<Changed> changed;
  };

  Piece& piece_at(std::uint64_t piece) { return pieces_[piece - first_piece_]; }
  void judge_damage(Changed& changed, std::uint64_t line, std::uint64_t pair,
                    std::string_view before, std::span<const std::size_t> at, std::size_t size,
                    Encoding encoding);
  void follow_bytes(Changed& changed, std::uint64_t line, std::uint64_t pair,
                    std::string_view before, std::string_view after,
                    std::span<const std::size_t> at, std::size_t size);
  void commit(const Piece& piece);
  // A Changed for a piece, reused when one is spare; `release` gives one back.
  std::unique_ptr<Changed> fresh_changed();
  void release(std::unique_ptr<Changed> changed);
  void find_shadowed(const Piece& piece);
  void find_straddles(std::string_view head);
  void keep_change(const Piece& piece, std::string_view text);

  const ListSummary& list_;
  std::size_t lines_shown_;
  RunFindings found_;
  EncodingDetector input_encoding_;
  std::deque<Piece> pieces_;  // read and not yet written, from first_piece_ on
  std::uint64_t first_piece_ = 0;
  std::uint64_t next_piece_ = 0;                 // pieces read for the first time so far
  std::uint64_t line_ = 1;                       // line of the next piece
  std::uint64_t offset_ = 0;                     // bytes of that line before the next piece
  std::uint64_t pieces_in_line_ = 0;             // pieces of the current line read so far
  std::string tail_;                             // the end of the last piece, when its line goes on
  std::vector<std::unique_ptr<Changed>> spare_;  // followed pieces written, kept for reuse
  std::vector<std::uint32_t> owner_scratch_;     // the next owners and origins being built
  std::vector<std::uint16_t> origin_scratch_;
  // A filed text over replaced bytes of a piece, of a pair that did not change the piece.
  struct Met {
    std::uint64_t pair;
    std::size_t at;
    std::size_t size;
    std::uint32_t by;  // the pair that replaced the first of those bytes
  };
  std::vector<Met> met_;                 // find_shadowed's, kept for reuse
  std::uint64_t last_changed_line_ = 0;  // the last line found changed (0: none)
  bool showing_line_ = false;            // that line's changed pieces are kept
};

}  // namespace okikae::preview
