/*
 * Rewrites a share's pieces by the held pairs, one piece after another, then by the streamed
 * pairs, one pair after another, over the pieces the index names. A batch begins with take, then
 * one run for the held pairs, which builds the index that the chunk runs look in. Pieces are given
 * up only from the share's end, by lowering released_, when the shared cut moves or the texts
 * outgrow the budget.
 */
#include "batch/streamed_share.hpp"

#include <algorithm>

#include "substitute/replace_all.hpp"

namespace okikae {

// held_pairs_ is declared before held_, so the count is read before the pointer is moved from; the
// other order would read through null.
StreamedShare::StreamedShare(std::shared_ptr<const RewritePlan> held, RunWatch* watch)
    : held_pairs_(held->pair_count()), held_(std::move(held)), watch_(watch) {
  held_.observe(watch);
  places_.every = watch != nullptr;
}

void StreamedShare::take(const BatchInput& batch, std::size_t first, std::size_t count,
                         std::uint64_t batch_first, std::size_t budget, BatchCut& cut) {
  cut_ = &cut;
  first_ = first;
  batch_first_ = batch_first;
  budget_ = static_cast<std::ptrdiff_t>(budget);
  grown_ = 0;
  input_.clear();
  newline_.clear();
  input_.reserve(count);
  newline_.reserve(count);
  for (std::size_t i = first; i < first + count; ++i) {
    input_.push_back(batch.text(i));
    newline_.push_back(batch.has_newline(i));
  }
  texts_.take(input_);
  changed_.clear();
  // Stamps count from 1, so 0 marks a piece not yet checked for a pair.
  seen_.assign(count, 0);
  released_ = count;
}

void StreamedShare::run(std::size_t) noexcept {
  try {
    if (chunk_ == nullptr)
      rewrite_held();
    else
      apply(*chunk_, first_pair_);
  } catch (...) {
    failure_ = std::current_exception();
  }
}

void StreamedShare::rewrite_held() {
  for (std::size_t i = 0; i < released_ && first_ + i < cut_->work_ends(); ++i) {
    if (watch_ != nullptr) watch_->read(batch_first_ + first_ + i, texts_[i], newline_[i]);
    const auto text = held_.rewrite(texts_[i], limit(i));
    if (!text) {
      cut_->too_long(first_ + i);
      break;
    }
    if (text->data() != texts_[i].data()) assign(i, *text);
  }
  release_from(cut_->work_ends());
  index_.build(texts_.all());
}

void StreamedShare::apply(const PairChunk& chunk, std::uint64_t first_pair) {
  for (std::size_t k = 0; k < chunk.size(); ++k) {
    release_from(cut_->work_ends());
    if (released_ == 0) return;
    // Must come before the lookup, or a piece whose unfiled change brought in this search text
    // would be missed.
    file_changed();
    if (index_.wants_rebuild()) index_.build(texts_.all());
    const std::uint64_t stamp = first_pair + k;
    const std::string_view search = chunk.search(k);
    // Gathered before one is changed, as apply_to may add to the index being walked.
    candidates_.clear();
    index_.for_candidates(search, [&](std::uint32_t i) {
      if (seen_[i] == stamp || i >= released_) return;
      seen_[i] = stamp;
      candidates_.push_back(i);
    });
    // The changes of a chunk's last pair are filed when the next chunk comes, if one does:
    // after the last pair of all, nothing is looked up again.
    const bool last = k + 1 == chunk.size();
    for (const std::uint32_t i : candidates_)
      if (i < released_ && !apply_to(i, search, chunk.replacement(k), stamp, last)) break;
  }
}

bool StreamedShare::apply_to(std::uint32_t i, std::string_view search, std::string_view replacement,
                             std::uint64_t stamp, bool later) {
  places_.list.clear();
  const std::string_view text = texts_[i];
  switch (replace_all(text, search, replacement, spare_, limit(i), &places_)) {
    case ReplaceResult::kUnchanged:
      return true;
    case ReplaceResult::kTooLong:
      cut_->too_long(first_ + i);
      release_from(first_ + i);
      return false;
    case ReplaceResult::kReplaced:
      break;
  }
  // Told before assign, which replaces the text that `text` views.
  if (watch_ != nullptr) tell(i, text, search.size(), stamp);
  assign(i, spare_);
  give_back_if_large(spare_);
  if (i >= released_) return true;  // put off, its growth with it
  if (later) {
    changed_.push_back(i);
    return true;
  }
  const std::string_view now = texts_[i];
  // Unwatched, the list stops at 65 places: after 70 replacements, filing place by place would
  // miss five.
  if (places_.list.size() > kMostPlacesFiled) {
    index_.add_around(i, now, 0, now.size());
  } else {
    for (const auto& [at, length] : places_.list) index_.add_around(i, now, at, length);
  }
  return true;
}

void StreamedShare::file_changed() {
  for (const std::uint32_t i : changed_)
    if (i < released_) index_.add_around(i, texts_[i], 0, texts_[i].size());
  changed_.clear();
}

void StreamedShare::assign(std::size_t i, std::string_view text) {
  const auto grown =
      static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(texts_[i].size());
  texts_.assign(i, text);
  grown_ += grown;
  if (grown_ > budget_) put_off_last();
}

// With a budget of 100 and growths of 60, 30 and 40, giving up the third piece leaves 90, and the
// cut is lowered to first_ + 2.
void StreamedShare::put_off_last() {
  // The batch's first piece is never put off, so that every batch writes a piece.
  const std::size_t kept_at_least = first_ == 0 ? 1 : 0;
  const std::size_t released = released_;
  while (grown_ > budget_ && released_ > kept_at_least) release_from(first_ + released_ - 1);
  if (released_ < released) cut_->put_off(first_ + released_);
}

void StreamedShare::release_from(std::size_t end) {
  // `end` counts in the batch: with first_ 10 and five pieces, 12 gives up local pieces 4, 3 and
  // 2.
  const std::size_t local = end > first_ ? std::min(end - first_, texts_.size()) : 0;
  for (; released_ > local; --released_) {
    const std::size_t i = released_ - 1;
    grown_ -= static_cast<std::ptrdiff_t>(texts_[i].size()) -
              static_cast<std::ptrdiff_t>(input_[i].size());
    texts_.release(i);
  }
}

void StreamedShare::tell(std::uint32_t i, std::string_view before, std::size_t search_size,
                         std::uint64_t stamp) {
  // The places listed lie in the rewritten text, and at_.size() counts the replacements before
  // each: with 2 bytes replaced by 5, the third, now at 16, stood at 10.
  at_.clear();
  for (const auto& [place, length] : places_.list)
    at_.push_back(place_before(place, at_.size(), search_size, length));
  watch_->at(batch_first_ + first_ + i);
  // Held pairs are numbered first, from 0: with 3 held, stamp 1 is pair 3.
  watch_->pair_applied_at(held_pairs_ + stamp - 1, before, spare_, at_);
}

}  // namespace okikae
