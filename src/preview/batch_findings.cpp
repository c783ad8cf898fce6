/*
 * Turns a batch's run into counts, samples and shown changes, keeping what is known when a piece
 * is read apart from what counts only once it is written. Reading a piece settles the batch's
 * shape and the texts across piece boundaries, and queues the piece. Each pair applied then adds a
 * tally and possibly samples to that piece, and updates the record of which pair wrote which
 * bytes. Writing the piece commits all this to the result, looks for shadowed pairs, keeps the
 * change for showing and recycles the record. Calls for a piece must therefore come in the order
 * read, applied, written, with pairs ascending.
 */
#include "preview/batch_findings.hpp"

#include <algorithm>
#include <tuple>

#include "common/limits.hpp"
#include "preview/sample_cut.hpp"

namespace okikae::preview {
namespace {

// Followed pieces kept for reuse at most.
constexpr std::size_t kSpareChanged = 64;
// Held against capacity, not size: a cleared or reassigned string or vector keeps its storage, so
// one huge piece would otherwise stay in memory for as long as its spare does.
constexpr std::size_t kSpareBytes = 4 * kPieceCapacity;
constexpr std::size_t kSpareStretches = kPieceCapacity;

}  // namespace

BatchFindings::BatchFindings(const ListSummary& list, const BatchWants& wants)
    : list_(list), lines_wanted_(wants.lines), in_head_(!wants.at_start) {
  // These limits bound only the samples kept; the counts go on past them, even with a limit of
  // zero.
  found_.damaged_cp932.wanted = wants.damaged_cp932;
  found_.damaged_utf8.wanted = wants.damaged_utf8;
  found_.chained.wanted = wants.chained;
  found_.shadowed.wanted = wants.shadowed;
  found_.straddles.wanted = wants.straddles;
}

// Records how far the batch had been read along with the sample, since `found_.encoding` goes on
// changing: `seen` is a copy of the detector at this moment.
Place BatchFindings::place_of(std::string_view text, std::size_t at, std::size_t size,
                              Encoding encoding, bool by_input, std::uint64_t pair,
                              std::uint64_t line) const {
  Place place;
  place.sample = sample_of(text, at, size, encoding, pair, line);
  if (by_input) place.as_utf8 = sample_of(text, at, size, Encoding::kUtf8, pair, line);
  place.pieces_read = found_.pieces;
  place.seen = found_.encoding;
  return place;
}

// Everything that depends on reading, straddles included, is counted on a piece's first reading
// only. Pieces must come in ascending order, as `next_piece_` is what tells a first reading from a
// repeated one.
void BatchFindings::piece_read(std::uint64_t piece, std::string_view text, bool has_newline) {
  if (piece < next_piece_) {
    // Put off to the next batch and read again: what was done to it is done again.
    release(std::move(piece_at(piece).changed));
    // The piece keeps its place in `pieces_` with its line and offset; with `changed` now null,
    // the next pair applied starts a new record.
    return;
  }
  next_piece_ = piece + 1;
  ++found_.pieces;
  found_.bytes += text.size() + (has_newline ? 1 : 0);
  // A text across a boundary has at least one byte on each side, so at most its length less one on
  // either: with a longest text of 4 bytes, 3 are enough. The test for an empty list keeps the
  // subtraction from being made on no length at all.
  const std::size_t reach = list_.filed.empty() ? 0 : list_.filed.longest() - 1;
  if (found_.pieces == 1) found_.first_head.assign(text.substr(0, reach));
  if (in_head_) {
    found_.head.append(text);
    if (has_newline) found_.head += '\n';
    found_.head_ends.push_back(found_.head.size());
    // The piece that ends the line still belongs to the head; the detector is fed from the piece
    // after it.
    in_head_ = !has_newline;
  } else {
    found_.encoding.feed(text);
    if (has_newline) found_.encoding.feed("\n");
  }
  // A piece before this one in the same line means `tail` holds that piece's end. At the batch's
  // first piece the count is zero, so nothing is searched for there.
  if (pieces_in_line_ > 0) {
    ++found_.boundaries;
    find_across(list_.filed, found_.tail, text,
                [&](std::string_view window, std::size_t at, std::uint32_t pair, std::size_t size) {
                  ++found_.pairs[pair].found.straddles;
                  if (found_.straddles.counts_kept())
                    found_.straddles.first.push_back(
                        place_of(window, at, size, Encoding::kShiftJis, true, pair, line_));
                });
  }
  // With nothing queued, the numbering behind `piece_at` starts again from this piece; otherwise
  // it must follow the last one queued, because the index is a plain difference.
  if (pieces_.empty()) first_piece_ = piece;
  // Only a full piece without a newline leaves its line open. A shorter one without a newline ends
  // its line too, and is counted below as a line ended.
  const bool line_goes_on = !has_newline && text.size() == kPieceCapacity;
  pieces_.push_back({line_, offset_, pieces_in_line_ == 0 && !line_goes_on, has_newline, nullptr});
  ++pieces_in_line_;
  if (line_goes_on) {
    offset_ += text.size();
    found_.offset = offset_;
    found_.pieces_in_line = pieces_in_line_;
    // A text that straddles the boundary begins within its longest length less one.
    found_.tail.assign(text.substr(text.size() - std::min(text.size(), reach)));
    return;
  }
  if (found_.lines_ended++ == 0)
    found_.first_line_pieces = pieces_in_line_;
  else if (pieces_in_line_ > 1)
    ++found_.long_lines;
  ++line_;
  offset_ = 0;
  pieces_in_line_ = 0;
  found_.offset = 0;
  found_.pieces_in_line = 0;
  found_.tail.clear();
}

// `before` is the text as the earlier pairs left it, so at the first pair to change the piece it
// is the piece as read, which is where `original` comes from.
void BatchFindings::pair_applied(std::uint64_t piece, std::uint64_t pair, std::string_view before,
                                 std::string_view after, std::span<const std::size_t> at) {
  Piece& p = piece_at(piece);
  if (!p.changed) {
    p.changed = fresh_changed();
    Changed& c = *p.changed;
    c.original.assign(before);
    c.tracked = before.size() <= kMostTrackedBytes;
    // A reused record still holds the stretches and removals of its last piece; `release` has
    // emptied only its tallies and samples.
    c.now.clear();
    c.removed.clear();
    // At first the whole text is one stretch from the input, starting at its byte 0.
    if (c.tracked) c.now.push_back({static_cast<std::uint32_t>(before.size()), kFromInput, 0});
  }
  Changed& changed = *p.changed;
  // Pushed before the checks below, so the occurrences are counted even when the pair's search
  // size is not known. `judge_damage` and `follow_bytes` add to this tally as the last one.
  changed.tallies.push_back({pair, static_cast<std::uint32_t>(at.size())});
  if (pair >= list_.search_sizes.size() || at.empty()) return;  // the list changed meanwhile
  const std::size_t size = list_.search_sizes[pair];
  judge_damage(changed, p.line, pair, before, at, size, Encoding::kShiftJis);
  judge_damage(changed, p.line, pair, before, at, size, Encoding::kUtf8);
  follow_bytes(changed, p.line, pair, before, after, at, size);
}

// An occurrence does damage when its start or its end falls inside a character. In code page 932
// the bytes 83 5C are one character, so an occurrence of 5C alone at place 1 starts inside it.
// Each occurrence is judged once per encoding, in separate counts.
void BatchFindings::judge_damage(Changed& changed, std::uint64_t line, std::uint64_t pair,
                                 std::string_view before, std::span<const std::size_t> at,
                                 std::size_t size, Encoding encoding) {
  const bool utf8 = reads_as_utf8(encoding);
  Tally& findings = changed.tallies.back();
  Places& samples = utf8 ? found_.damaged_utf8 : found_.damaged_cp932;
  for (const std::size_t place : at) {
    if (!inside_character(before, place, encoding) &&
        !inside_character(before, place + size, encoding))
      continue;
    ++(utf8 ? findings.damaged_utf8 : findings.damaged_cp932);
    if (samples.wants_one()) {
      // Reserves a slot at once, so that pieces queued together do not gather more samples than
      // wanted; `commit` or `release` gives it back.
      ++samples.waiting;
      changed.samples.emplace_back(&samples,
                                   place_of(before, place, size, encoding, false, pair, line));
    }
  }
}

void BatchFindings::commit(const Piece& piece) {
  Changed& changed = *piece.changed;
  for (const Tally& tally : changed.tallies) {
    PairLines& lines = found_.pairs[tally.pair];
    PairFindings& findings = lines.found;
    findings.applied += tally.applied;
    if (findings.last_line != piece.line) {
      if (findings.lines_changed == 0) lines.first_line = piece.line;
      findings.last_line = piece.line;
      ++findings.lines_changed;
    }
    findings.damaged_cp932 += tally.damaged_cp932;
    findings.damaged_utf8 += tally.damaged_utf8;
    findings.chained += tally.chained;
    found_.damaged_cp932.count += tally.damaged_cp932;
    found_.damaged_utf8.count += tally.damaged_utf8;
    found_.chained.count += tally.chained;
  }
  for (auto& [samples, sample] : changed.samples) {
    // The sample moves from waiting to kept, which leaves the sum that `wants_one` compares with
    // `wanted` as it was.
    --samples->waiting;
    if (samples->first.size() < samples->wanted) samples->first.push_back(std::move(sample));
  }
  changed.samples.clear();
}

void BatchFindings::follow_bytes(Changed& changed, std::uint64_t line, std::uint64_t pair,
                                 std::string_view before, std::string_view after,
                                 std::span<const std::size_t> at, std::size_t size) {
  if (!changed.tracked) return;
  // The replacement's length follows from the sizes: 10 bytes with two occurrences of 3 that
  // become 14 give (14 + 6 - 10) / 2 = 5. Adding before subtracting keeps the unsigned value from
  // wrapping when the text shrinks.
  const std::size_t replacement = (after.size() + at.size() * size - before.size()) / at.size();
  const auto by = static_cast<std::uint32_t>(pair);
  std::vector<Stretch>& now = changed.now;
  std::vector<Stretch>& next = now_scratch_;
  next.clear();
  // Only the stretches from the one the first occurrence begins in to the one the last ends
  // in change: they are built anew in `next` and put in their place, the others left as they
  // are. Those are passed once: stretch `k`, of which `used` bytes are passed, begins the
  // bytes from `done` on.
  std::size_t k = 0;
  std::size_t used = 0;
  std::size_t done = 0;
  while (done + now[k].size <= at.front()) done += now[k++].size;
  const std::size_t first = k;
  // Takes the next bytes up to `to`, but never past the end of the current stretch, so callers
  // loop until `done` arrives. The reference stays good after `++k` because `now` is not altered
  // until `next` is complete.
  const auto pass = [&](std::size_t to) {
    const Stretch& stretch = now[k];
    const auto part = static_cast<std::uint32_t>(std::min(stretch.size - used, to - done));
    const std::uint32_t from =
        stretch.by == kFromInput ? stretch.from + static_cast<std::uint32_t>(used) : 0;
    done += part;
    used += part;
    if (used == stretch.size) {
      ++k;
      used = 0;
    }
    return Stretch{part, stretch.by, from};
  };
  for (const std::size_t place : at) {
    while (done < place) {
      next.push_back(pass(place));
    }
    std::uint32_t written = kFromInput;  // the pair that wrote its first byte a pair wrote
    while (done < place + size) {
      const Stretch gone = pass(place + size);
      // `from` counts in the piece as read, not in the text now, so removals index `original`.
      // Each input byte leaves `now` once, hence removals cannot overlap.
      if (gone.by == kFromInput)
        changed.removed.push_back({gone.from, gone.size, by});
      else if (written == kFromInput)
        written = gone.by;
    }
    // An empty replacement adds no stretch, which keeps the rule that none is empty.
    if (replacement > 0) next.push_back({static_cast<std::uint32_t>(replacement), by, 0});
    if (written == kFromInput) continue;
    ++changed.tallies.back().chained;
    if (found_.chained.wants_one()) {
      ++found_.chained.waiting;
      Place sample = place_of(before, place, size, Encoding::kShiftJis, true, pair, line);
      // `as_utf8` can be dereferenced because `place_of` was called with `by_input` true.
      sample.sample.other_pair = sample.as_utf8->other_pair = written;
      changed.samples.emplace_back(&found_.chained, std::move(sample));
    }
  }
  // With 10 input bytes in one stretch and 3 of them at 4 replaced by 5, `next` becomes 4 from
  // byte 0, 5 by the pair, and here the last 3 from byte 7.
  if (used > 0) next.push_back(pass(done + now[k].size - used));  // the rest of the last one
  // From here on the piece gets no more chains and no search for shadowed pairs, but the chains
  // just tallied remain.
  if (after.size() > kMostTrackedBytes) {
    changed.tracked = false;
    changed.now = {};
    changed.removed = {};
    return;
  }
  // Stretches `first` to `k` (not included) become those of `next`.
  const std::size_t replaced = k - first;
  const auto at_first = now.begin() + static_cast<std::ptrdiff_t>(first);
  // In that example one stretch gives way to three: the first is overwritten and two are inserted,
  // so the tail of `now` moves once at most.
  if (next.size() >= replaced) {
    std::copy_n(next.begin(), replaced, at_first);
    now.insert(at_first + static_cast<std::ptrdiff_t>(replaced),
               next.begin() + static_cast<std::ptrdiff_t>(replaced), next.end());
  } else {
    std::copy(next.begin(), next.end(), at_first);
    now.erase(at_first + static_cast<std::ptrdiff_t>(next.size()),
              at_first + static_cast<std::ptrdiff_t>(replaced));
  }
}

std::unique_ptr<BatchFindings::Changed> BatchFindings::fresh_changed() {
  if (spare_.empty()) return std::make_unique<Changed>();
  std::unique_ptr<Changed> changed = std::move(spare_.back());
  spare_.pop_back();
  return changed;
}

void BatchFindings::release(std::unique_ptr<Changed> changed) {
  if (!changed) return;
  // First places of a piece never written (put off, or past a stop) are let go.
  for (const auto& waiting : changed->samples) --waiting.first->waiting;
  changed->samples.clear();
  // One grown large is let go: the spares stay small.
  if (spare_.size() >= kSpareChanged || changed->now.capacity() > kSpareStretches ||
      changed->removed.capacity() > kSpareStretches || changed->original.capacity() > kSpareBytes)
    return;
  changed->tallies.clear();
  spare_.push_back(std::move(changed));
}

// Looks in the piece as read for texts of pairs that did not change it, where another pair
// replaced some of their bytes. An untracked piece has no removals to look at and is left out.
void BatchFindings::find_shadowed(Piece& piece) {
  Changed& changed = *piece.changed;
  if (!changed.tracked || list_.filed.empty()) return;
  const std::string& original = changed.original;
  std::vector<Removal>& removed = changed.removed;
  const std::size_t reach = list_.filed.longest() - 1;
  // Only a text over a byte some pair replaced can have been taken away by the pairs before
  // its own: the places looked at are the bytes each removal replaced and the `reach` bytes
  // before it, never twice. A text from before a removal counts only if it reaches into it;
  // one from before a removal that another ends just before was looked at with that one.
  std::sort(removed.begin(), removed.end(),
            [](const Removal& a, const Removal& b) { return a.from < b.from; });
  // The binary search relies on the tallies being in ascending order of pairs.
  const auto applied_here = [&](std::uint32_t pair) {
    const auto applied =
        std::lower_bound(changed.tallies.begin(), changed.tallies.end(), pair,
                         [](const Tally& tally, std::uint64_t p) { return tally.pair < p; });
    return applied != changed.tallies.end() && applied->pair == pair;
  };
  std::vector<Met>& met = met_;
  met.clear();
  std::size_t looked_to = 0;  // places before it are looked at
  for (const Removal& removal : removed) {
    const std::size_t run = removal.from;
    const std::size_t end = run + removal.size;
    // Most places start no filed text long enough: their first bytes tell, before any
    // entry is looked at.
    for (std::size_t at = std::max(looked_to, run > reach ? run - reach : 0); at < run; ++at) {
      if (list_.filed.longest_from(original, at) <= run - at) continue;
      list_.filed.reaching(original, at, run - at, [&](std::uint32_t pair, std::size_t size) {
        if (!applied_here(pair)) met.push_back({pair, at, size, removal.by});
      });
    }
    for (std::size_t at = run; at < end; ++at) {
      if (list_.filed.longest_from(original, at) == 0) continue;
      list_.filed.starting_at(original, at, [&](std::uint32_t pair, std::size_t size) {
        if (!applied_here(pair)) met.push_back({pair, at, size, removal.by});
      });
    }
    // With a reach of 3 and removals of bytes 10 to 11 and 13 to 14, the first covers starts 7 to
    // 11 and the second only 12 to 14.
    looked_to = end;
  }
  std::sort(met.begin(), met.end(), [](const Met& a, const Met& b) {
    return std::tie(a.pair, a.at) < std::tie(b.pair, b.at);
  });
  // Must equal no pair's number, or that pair would be skipped as a repeat; the sum is taken in 64
  // bits, so it does not wrap at 32. After the sort, each pair counts once per piece, at its
  // earliest place.
  std::uint64_t last = kFromInput + std::uint64_t{1};
  for (const Met& one : met) {
    if (one.pair == last) continue;
    last = one.pair;
    ++found_.pairs[one.pair].found.shadowed;
    if (found_.shadowed.counts_kept()) {
      Place sample =
          place_of(original, one.at, one.size, Encoding::kShiftJis, true, one.pair, piece.line);
      sample.sample.other_pair = sample.as_utf8->other_pair = one.by;
      found_.shadowed.first.push_back(std::move(sample));
    }
  }
}

void BatchFindings::keep_change(const Piece& piece, std::string_view text) {
  if (piece.line != found_.last_changed_line) {
    found_.last_changed_line = piece.line;
    if (found_.changed_lines++ == 0) found_.first_changed_line = piece.line;
    // Decided at a line's first changed piece and held for its later ones, so a line is shown with
    // all its changed pieces or none.
    showing_line_ = found_.kept_lines < lines_wanted_;
    if (showing_line_) ++found_.kept_lines;
  }
  if (!showing_line_) return;
  Changed& changed = *piece.changed;
  ChangedPiece shown;
  shown.line = piece.line;
  shown.offset = piece.offset;
  shown.whole_line = piece.whole_line;
  shown.has_newline = piece.has_newline;
  shown.cut_short = changed.original.size() > kMostShownBytes || text.size() > kMostShownBytes;
  shown.before = changed.original.substr(0, kMostShownBytes);
  shown.after.assign(text.substr(0, kMostShownBytes));
  shown.tracked = changed.tracked;
  if (changed.tracked) {
    // Byte by byte for the bytes shown.
    shown.removed_by.assign(shown.before.size(), kFromInput);
    for (const Removal& removal : changed.removed) {
      if (removal.from >= shown.before.size()) continue;
      std::fill_n(shown.removed_by.begin() + removal.from,
                  std::min<std::size_t>(removal.size, shown.before.size() - removal.from),
                  removal.by);
    }
    shown.written_by.reserve(shown.after.size());
    for (const Stretch& stretch : changed.now) {
      if (shown.written_by.size() >= shown.after.size()) break;
      shown.written_by.insert(
          shown.written_by.end(),
          std::min<std::size_t>(stretch.size, shown.after.size() - shown.written_by.size()),
          stretch.by);
    }
  }
  found_.changes.push_back(std::move(shown));
}

void BatchFindings::piece_written(std::uint64_t piece, std::string_view text) {
  Piece& p = piece_at(piece);
  if (p.changed) {
    // Committing empties the samples, so the `release` below does not give their slots back a
    // second time. The tallies stay until then, since `find_shadowed` still needs them.
    commit(p);
    find_shadowed(p);
    keep_change(p, text);
  }
  release(std::move(p.changed));
  if (piece == first_piece_) {
    pieces_.pop_front();
    // Moves with the pop, so that `piece_at` still finds the pieces left.
    ++first_piece_;
  }
}

void BatchFindings::piece_too_long(std::uint64_t piece) {
  const Piece& p = piece_at(piece);
  // The line and offset are copied before the queue is cleared, which destroys the piece `p`
  // refers to.
  found_.too_long = TooLong{p.line, p.offset};
  pieces_.clear();
}

}  // namespace okikae::preview
