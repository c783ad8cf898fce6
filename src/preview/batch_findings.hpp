// What okikae-preview finds in one batch of okikae's run, told piece by piece and pair by
// pair on the thread that rewrites the batch: counts per pair, the traps met (damaged
// characters, chains, shadowed pairs, texts across piece boundaries), the first changed
// lines with who made each byte, the batch's shape. Lines are numbered from 1 at the batch's
// first piece and offsets counted from it; what depends on the pieces before the batch (the
// line it begins in, the encoding so far) is settled when batches are merged in input order
// (preview_observer.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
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

// What a batch is to keep the details of: no more than the run still wants when it begins.
struct BatchWants {
  std::size_t damaged_cp932 = kSamplesKept;  // first places of each kind
  std::size_t damaged_utf8 = kSamplesKept;
  std::size_t chained = kSamplesKept;
  std::size_t shadowed = kSamplesKept;
  std::size_t straddles = kSamplesKept;
  std::size_t lines = 0;  // changed lines whose pieces are kept
  bool at_start = true;   // the batch begins the input
};

// A first place of a batch, with what tells how the input's encoding cuts its context.
struct Place {
  Sample sample;                  // cut as code page 932 reads the text, or as its kind's own
  std::optional<Sample> as_utf8;  // cut as UTF-8 reads it, where the input's encoding cuts it
  std::uint64_t pieces_read = 0;  // pieces of the batch read when it was found
  EncodingDetector seen;          // the batch's bytes past its head, as fed by then
};

struct Places {
  std::uint64_t count = 0;
  std::vector<Place> first;
  std::size_t waiting = 0;  // first places held by pieces not yet written
  std::size_t wanted = 0;   // first places kept at most
  // Counts one more; true when its details are to be kept (then push to `first`).
  bool counts_kept() { return count++ < wanted; }
  // Whether one more first place is to be kept: while those kept and waiting are fewer.
  bool wants_one() const { return first.size() + waiting < wanted; }
};

// What a pair did within a batch; `found.last_line` numbered as the batch numbers lines.
struct PairLines {
  PairFindings found;
  std::uint64_t first_line = 0;  // the first line it changed
};

struct BatchResult {
  std::uint64_t pieces = 0;  // read, each once
  std::uint64_t bytes = 0;   // read, a line end counting one
  std::uint64_t lines_ended = 0;
  std::uint64_t first_line_pieces = 0;  // pieces of line 1 read in the batch, once it ended
  std::uint64_t long_lines = 0;         // lines past line 1 read in more than one piece
  std::uint64_t boundaries = 0;      // piece boundaries within lines, bar the one before the batch
  std::uint64_t offset = 0;          // bytes of the last line read in the batch, when it goes on
  std::uint64_t pieces_in_line = 0;  // its pieces read in the batch
  std::string tail;                  // the end of the last piece, when its line goes on
  std::string first_head;            // the first bytes of the first piece, for texts across the
                                     //   boundary before it
  std::string head;  // the first pieces, up to a line end, unless the batch begins the
                     //   input: fed to no detector here, since a character may span
                     //   the batch's first boundary
  std::vector<std::size_t> head_ends;                  // where each of those pieces ends in `head`
  EncodingDetector encoding;                           // the bytes past the head
  std::unordered_map<std::uint64_t, PairLines> pairs;  // by the run's number
  Places damaged_cp932, damaged_utf8, chained, shadowed, straddles;
  std::vector<ChangedPiece> changes;  // the changed pieces of the first lines wanted
  std::uint64_t changed_lines = 0;
  std::uint64_t first_changed_line = 0;
  std::uint64_t last_changed_line = 0;
  std::uint64_t kept_lines = 0;  // the changed lines whose pieces are in `changes`
  std::optional<TooLong> too_long;
};

class BatchFindings final : public BatchObserver {
 public:
  // `list` must outlive the observer.
  BatchFindings(const ListSummary& list, const BatchWants& wants);

  void piece_read(std::uint64_t piece, std::string_view text, bool has_newline) override;
  void pair_applied(std::uint64_t piece, std::uint64_t pair, std::string_view before,
                    std::string_view after, std::span<const std::size_t> at) override;
  void piece_written(std::uint64_t piece, std::string_view text) override;
  void piece_too_long(std::uint64_t piece) override;

  // What was found; to be merged once the batch is done.
  BatchResult& result() { return found_; }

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
  // Bytes of a changed piece's text now that come from one place: `size` bytes of the piece
  // as read, from its byte `from` on (`by` kFromInput), or bytes pair `by` wrote.
  struct Stretch {
    std::uint32_t size = 0;
    std::uint32_t by = kFromInput;
    std::uint32_t from = 0;
  };
  // Bytes of the piece as read that a pair replaced: `size` from `from` on, by pair `by`.
  struct Removal {
    std::uint32_t from = 0;
    std::uint32_t size = 0;
    std::uint32_t by = 0;
  };
  // What is followed of a piece some pair changed. Who made each byte is kept as stretches,
  // not byte by byte: a pair's change costs its occurrences and the stretches, whatever the
  // piece's length, and the runs of replaced bytes are at hand for find_shadowed.
  struct Changed {
    std::string original;                            // the piece as read
    std::vector<Tally> tallies;                      // one per pair that changed it, in
                                                     // ascending order of pairs
    std::vector<std::pair<Places*, Place>> samples;  // first places, waiting likewise
    bool tracked = true;                             // the stretches and removals are kept
    std::vector<Stretch> now;                        // the text now, in order, none empty
    std::vector<Removal> removed;  // never overlapping; as replaced (find_shadowed sorts them)
  };
  struct Piece {
    std::uint64_t line = 0;  // from 1
    std::uint64_t offset = 0;
    bool whole_line = true;
    bool has_newline = false;
    std::unique_ptr<Changed> changed;
  };

  Piece& piece_at(std::uint64_t piece) { return pieces_[piece - first_piece_]; }
  // A first place found now: its context cut as `encoding` reads `text`, and as UTF-8 too
  // when `by_input` (the input's encoding is known only once batches merge).
  Place place_of(std::string_view text, std::size_t at, std::size_t size, Encoding encoding,
                 bool by_input, std::uint64_t pair, std::uint64_t line) const;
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
  void find_shadowed(Piece& piece);
  void keep_change(const Piece& piece, std::string_view text);

  const ListSummary& list_;
  std::size_t lines_wanted_;
  BatchResult found_;
  bool in_head_;              // the pieces read go to found_.head
  std::deque<Piece> pieces_;  // read and not yet written, from first_piece_ on
  std::uint64_t first_piece_ = 0;
  std::uint64_t next_piece_ = 0;      // pieces read for the first time so far
  std::uint64_t line_ = 1;            // line of the next piece
  std::uint64_t offset_ = 0;          // bytes of that line before the next piece, in the batch
  std::uint64_t pieces_in_line_ = 0;  // pieces of the current line read so far
  std::vector<std::unique_ptr<Changed>> spare_;  // followed pieces written, kept for reuse
  std::vector<Stretch> now_scratch_;             // the next stretches being built
  // A filed text over replaced bytes of a piece, of a pair that did not change the piece.
  struct Met {
    std::uint64_t pair;
    std::size_t at;
    std::size_t size;
    std::uint32_t by;  // the pair that replaced the first of those bytes
  };
  std::vector<Met> met_;       // find_shadowed's, kept for reuse
  bool showing_line_ = false;  // the last changed line's pieces are kept
};

}  // namespace okikae::preview
