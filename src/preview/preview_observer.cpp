/*
 * Folds the findings of separate batches into one RunFindings, turning each batch's own line
 * numbers and offsets into those of the whole input. merge() has to be called in input order,
 * since the current line, the bytes and pieces already in it, the tail text and the encoding
 * detector all carry over from one batch to the next. batch() sets a new batch's limits from what
 * has been merged by then, and finish() closes the last line and moves the result out.
 */
#include "preview/preview_observer.hpp"

#include <string_view>
#include <utility>
#include <vector>

#include "preview/sample_cut.hpp"

namespace okikae::preview {

// Compares the count before the increment: with a limit of 20, calls 1 to 20 return true and the
// 21st returns false but is still counted.
bool Samples::counts_kept() { return count++ < kSamplesKept; }

// Lets a finding be judged by the encoding known when it was met, not by the one the whole input
// ends up with. Building it also moves the caller's detector past the entire batch.
class PreviewObserver::Verdicts {
 public:
  // Feeds `detector` the head of `batch` piece by piece, calling `after_first` with the
  // encoding once its first piece is in, then the rest of the batch's bytes.
  template <typename AfterFirst>
  Verdicts(EncodingDetector& detector, const BatchResult& batch, AfterFirst after_first) {
    std::size_t from = 0;
    for (const std::size_t end : batch.head_ends) {
      detector.feed(std::string_view(batch.head).substr(from, end - from));
      from = end;
      head_.push_back(detector.verdict());
      if (head_.size() == 1) after_first(head_.back());
    }
    // The copy must come before take(), or at() would add a place's bytes on top of the whole
    // batch.
    past_head_ = detector;
    detector.take(batch.encoding);
  }

  // The encoding of the input read up to `place`'s finding.
  Encoding at(const Place& place) const {
    // `pieces_read` counts from 1; 0 would wrap the index. With three head pieces, 3 reads
    // head_[2], while 4 combines the state after the head with what the place had seen since.
    if (place.pieces_read <= head_.size()) return head_[place.pieces_read - 1];
    EncodingDetector then = past_head_;
    then.take(place.seen);
    return then.verdict();
  }

 private:
  std::vector<Encoding> head_;  // after each piece of the head
  EncodingDetector past_head_;  // after the head
};

std::unique_ptr<BatchObserver> PreviewObserver::batch() {
  // Cannot wrap below zero, because merging stops adding samples at kSamplesKept.
  const auto left = [](const Samples& samples) { return kSamplesKept - samples.first.size(); };
  const std::size_t lines_left = lines_shown_ - found_.lines_shown;
  BatchWants wants;
  wants.damaged_cp932 = left(found_.damaged_cp932);
  wants.damaged_utf8 = left(found_.damaged_utf8);
  wants.chained = left(found_.chained);
  wants.shadowed = left(found_.shadowed);
  wants.straddles = left(found_.straddles);
  // Batches merged later show no more lines than are left now; one more where the line
  // shown last may go on into the batch.
  wants.lines = lines_left + (lines_left > 0 || showing_line_ ? 1 : 0);
  wants.at_start = !begun_;
  begun_ = true;
  return std::make_unique<BatchFindings>(list_, wants);
}

void PreviewObserver::merge_places(Samples& into, const Places& from, const Verdicts& verdicts,
                                   std::uint64_t line_base) const {
  // The count takes in every place, including those whose details are dropped below.
  into.count += from.count;
  for (const Place& place : from.first) {
    if (into.first.size() >= kSamplesKept) break;
    const bool utf8 = place.as_utf8 && reads_as_utf8(verdicts.at(place));
    Sample sample = utf8 ? *place.as_utf8 : place.sample;
    sample.line += line_base;
    into.first.push_back(std::move(sample));
  }
}

void PreviewObserver::merge_changes(BatchResult& batch, std::uint64_t line_base, bool continues) {
  for (ChangedPiece& piece : batch.changes) {
    // Only the batch's first line can have begun earlier: with 500 bytes of it already merged,
    // offset 20 becomes 520.
    if (piece.line == 1) {
      piece.offset += offset_;
      piece.whole_line = piece.whole_line && !continues;
    }
    piece.line += line_base;
    // Pieces of one line arrive together, even across batches, so the line is counted once and its
    // pieces share one decision to show or not.
    if (piece.line != last_changed_line_) {
      last_changed_line_ = piece.line;
      ++found_.changed_lines;
      showing_line_ = found_.lines_shown < lines_shown_;
      if (showing_line_) ++found_.lines_shown;
    }
    if (showing_line_) found_.changes.push_back(std::move(piece));
  }
  const std::uint64_t unkept = batch.changed_lines - batch.kept_lines;
  if (unkept == 0) return;
  // The lines a batch kept no pieces of are past every line shown, but for its first,
  // which may go on from the line before it.
  const bool goes_on =
      batch.kept_lines == 0 && line_base + batch.first_changed_line == last_changed_line_;
  found_.changed_lines += unkept - (goes_on ? 1 : 0);
  // Otherwise a later batch going on with this unshown line would add its pieces to the changes.
  if (!goes_on) showing_line_ = false;
  last_changed_line_ = line_base + batch.last_changed_line;
}

void PreviewObserver::merge(BatchObserver& observer) {
  BatchResult& batch = static_cast<BatchFindings&>(observer).result();
  const std::uint64_t line_base = line_ - 1;
  const bool continues = pieces_in_line_ > 0;  // its first piece goes on with a line

  // Looks for matches across the seam between the last batch and this one, which neither could see
  // alone. It runs ahead of the merges below, so these samples come before the batch's own.
  const Verdicts verdicts(input_encoding_, batch, [&](Encoding encoding) {
    if (!continues) return;
    ++found_.boundaries;
    find_across(
        list_.filed, tail_, batch.first_head,
        [&](std::string_view window, std::size_t at, std::uint32_t pair, std::size_t size) {
          ++found_.pairs[pair].straddles;
          if (found_.straddles.counts_kept())
            found_.straddles.first.push_back(sample_of(window, at, size, encoding, pair, line_));
        });
  });
  merge_places(found_.damaged_cp932, batch.damaged_cp932, verdicts, line_base);
  merge_places(found_.damaged_utf8, batch.damaged_utf8, verdicts, line_base);
  merge_places(found_.chained, batch.chained, verdicts, line_base);
  merge_places(found_.shadowed, batch.shadowed, verdicts, line_base);
  merge_places(found_.straddles, batch.straddles, verdicts, line_base);

  for (const auto& [pair, lines] : batch.pairs) {
    PairFindings& into = found_.pairs[pair];
    const PairFindings& from = lines.found;
    into.applied += from.applied;
    into.damaged_cp932 += from.damaged_cp932;
    into.damaged_utf8 += from.damaged_utf8;
    into.chained += from.chained;
    into.shadowed += from.shadowed;
    into.straddles += from.straddles;
    // Without this, a pair that changed no line here would have its last line overwritten.
    if (from.lines_changed == 0) continue;
    into.lines_changed +=
        from.lines_changed - (line_base + lines.first_line == into.last_line ? 1 : 0);
    into.last_line = line_base + from.last_line;
  }
  // This and the too-long place need the old `offset_`, so both come before the position is
  // advanced.
  merge_changes(batch, line_base, continues);
  if (batch.too_long) {
    TooLong at = *batch.too_long;
    if (at.line == 1) at.offset += offset_;
    at.line += line_base;
    found_.too_long = at;
  }

  InputSummary& input = found_.input;
  input.pieces += batch.pieces;
  input.bytes += batch.bytes;
  found_.boundaries += batch.boundaries;
  // Once a line has ended, the batch's position replaces the old one; otherwise the whole batch
  // lies within the current line and adds to it. One piece carried over plus one here makes the
  // finished line a long one.
  if (batch.lines_ended > 0) {
    input.lines += batch.lines_ended;
    input.long_lines += batch.long_lines + (pieces_in_line_ + batch.first_line_pieces > 1 ? 1 : 0);
    line_ += batch.lines_ended;
    offset_ = batch.offset;
    pieces_in_line_ = batch.pieces_in_line;
  } else {
    offset_ += batch.offset;
    pieces_in_line_ += batch.pieces_in_line;
  }
  tail_ = std::move(batch.tail);
}

RunFindings PreviewObserver::finish() {
  // A last line without a line end is still open here and has not been counted yet.
  if (pieces_in_line_ > 0) {
    ++found_.input.lines;
    if (pieces_in_line_ > 1) ++found_.input.long_lines;
  }
  found_.input.encoding = input_encoding_.verdict();
  return std::move(found_);
}

}  // namespace okikae::preview
