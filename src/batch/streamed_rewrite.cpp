#include "batch/streamed_rewrite.hpp"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "batch/batch_input.hpp"
#include "batch/crew.hpp"
#include "batch/pair_chunk.hpp"
#include "batch/streamed_share.hpp"
#include "common/limits.hpp"

namespace okikae {
namespace {

// What the reference file was when the streamed pairs were first read: a pass that finds it
// otherwise ends the run.
struct ReferenceSeen {
  std::optional<FileVersion> version;
  std::optional<std::uint64_t> digest;  // of the streamed pairs' texts, once read
};

class StreamedRewrite {
 public:
  StreamedRewrite(TextReader& reference, std::shared_ptr<const RewritePlan> held,
                  std::uint64_t rest_from, const StreamedSettings& settings)
      : reference_(reference),
        held_(std::move(held)),
        rest_from_(rest_from),
        settings_(settings),
        kept_bytes_(kKeptPerInputByte * std::max(settings.batch_bytes, kPieceCapacity)),
        crew_(settings.observer == nullptr && settings.threads > 1 ? settings.threads : 0) {
    seen_.version = reference_.source_version();
    if (settings.observer != nullptr) watch_.emplace(*settings.observer);
    with_room([&] {
      shares_.clear();
      for (std::size_t s = 0; s < std::max<std::size_t>(crew_.size(), 1); ++s)
        shares_.push_back(std::make_unique<StreamedShare>(held_, watch_ ? &*watch_ : nullptr));
    });
  }

  RewriteStatus run(TextReader& input, TextWriter& output, const TextLine& first);

 private:
  // Rewrites pieces [0, count) of the batch by every pair, as far as the cut lets it.
  // kCompleted or kReferenceUnreadable; memory running out throws.
  RewriteStatus rewrite_batch(std::size_t count);
  // The pairs of `reference_` from `rest_from_` on, read once for every share; kCompleted,
  // or kReferenceUnreadable when the read fails or finds the file other than the first time.
  RewriteStatus apply_pairs();
  // Hands every share's next step to the crew.
  void post_shares();
  // Waits until every share has done its step; then raises what one raised.
  void wait_shares();
  // Stops and joins every worker, so that their memory is free, and leaves one share;
  // false when no worker was left to stop.
  bool stop_workers();
  // `step`, done again after the workers are stopped when memory ran out while they ran.
  template <typename Step>
  void with_room(Step step) {
    for (;;) {
      try {
        return step();
      } catch (const std::bad_alloc&) {
        if (!stop_workers()) throw;
      }
    }
  }
  // Writes pieces [0, count) of the batch; false when `output` refused one.
  bool write(TextWriter& output, std::size_t count);

  TextReader& reference_;
  std::shared_ptr<const RewritePlan> held_;
  std::uint64_t rest_from_;
  StreamedSettings settings_;
  std::size_t kept_bytes_;  // bytes the texts of a batch may hold past its input
  std::optional<RunWatch> watch_;
  ReferenceSeen seen_;
  BatchInput batch_;
  std::uint64_t batch_first_ = 0;  // the input's number for the batch's first piece
  std::optional<BatchCut> cut_;
  PairChunk chunks_[2];
  std::vector<std::unique_ptr<StreamedShare>> shares_;
  Crew crew_;  // last, so that its workers are joined first
};

RewriteStatus StreamedRewrite::run(TextReader& input, TextWriter& output, const TextLine& first) {
  with_room([&] { batch_.add(first); });
  std::size_t wanted = settings_.batch_bytes;  // input the next batch works on
  for (;;) {
    std::size_t count = 0;  // the pieces worked on: those that begin within `wanted` bytes
    with_room([&] {
      batch_.fill(input, std::max<std::size_t>(wanted, 1));
      const std::size_t pieces = batch_.size();
      while (count < pieces && batch_.bytes_before(count) < wanted) ++count;
    });
    if (count == 0) return finish_rewrite(input, output);
    RewriteStatus status;
    try {
      status = rewrite_batch(count);
    } catch (const std::bad_alloc&) {
      // Rewritten again from its input, on this thread alone: the pieces as read are kept
      // until written, so no pair is applied twice to the same bytes.
      if (!stop_workers()) throw;
      if (settings_.counts != nullptr) ++settings_.counts->batches_redone;
      status = rewrite_batch(count);
    }
    if (status != RewriteStatus::kCompleted) {
      output.flush();
      return status;
    }
    // The pieces before the first given up are done; after a piece too long, nothing is.
    const std::size_t done = std::min(cut_->work_ends(), count);
    if (!write(output, done)) return RewriteStatus::kOutputUnwritable;
    if (cut_->too_long_at() < cut_->put_off_from()) {
      if (watch_) watch_->too_long(batch_first_ + cut_->too_long_at());
      output.flush();
      return RewriteStatus::kPieceTooLong;
    }
    if (settings_.counts != nullptr) {
      settings_.counts->pieces_put_off += count - done;
      for (const auto& share : shares_) settings_.counts->texts_gathered += share->texts_gathered();
    }
    // A batch that put pieces off tells how much input the texts' bound holds: the next
    // works on as much, and on a quarter more after every batch that put nothing off. So a
    // piece is begun again at most about as often as a batch is read.
    wanted = done < count ? std::max<std::size_t>(batch_.bytes_before(done), 1)
                          : std::min(settings_.batch_bytes, wanted + wanted / 4 + 1);
    batch_.drop(done);
    batch_first_ += done;
  }
}

RewriteStatus StreamedRewrite::rewrite_batch(std::size_t count) {
  cut_.emplace(count);
  // Each share about the same bytes of input, and the same part of the texts' bound.
  const std::size_t per_share = batch_.bytes_before(count) / shares_.size() + 1;
  std::size_t next = 0;
  for (std::size_t s = 0; s < shares_.size(); ++s) {
    const std::size_t first = next;
    std::size_t bytes = 0;
    while (next < count && (bytes < per_share || s + 1 == shares_.size())) {
      bytes += batch_.text(next).size() + 1;
      ++next;
    }
    shares_[s]->take(batch_, first, next - first, batch_first_, kept_bytes_ / shares_.size(),
                     *cut_);
    shares_[s]->next_held();
  }
  post_shares();
  wait_shares();
  return apply_pairs();
}

RewriteStatus StreamedRewrite::apply_pairs() {
  if (settings_.counts != nullptr) ++settings_.counts->streamed_passes;
  if (!reference_.seek(rest_from_)) return RewriteStatus::kReferenceUnreadable;
  // A chunk is read while the shares apply the one before.
  PairDigest digest;
  std::size_t current = 0;
  std::uint64_t first_pair = 1;
  bool more = chunks_[current].read(reference_, digest);
  while (more) {
    for (const auto& share : shares_) share->next_chunk(chunks_[current], first_pair);
    post_shares();
    first_pair += chunks_[current].size();
    current ^= 1;
    more = chunks_[current].read(reference_, digest);
    wait_shares();
  }
  if (reference_.failed()) return RewriteStatus::kReferenceUnreadable;
  // One list per run: pairs read again that differ from the first reading end it.
  if (!seen_.digest) seen_.digest = digest.value();
  if (*seen_.digest != digest.value() || reference_.source_version() != seen_.version)
    return RewriteStatus::kReferenceUnreadable;
  return RewriteStatus::kCompleted;
}

void StreamedRewrite::post_shares() {
  // With workers there is a share for each, which stays with it.
  for (std::size_t s = 0; s < shares_.size(); ++s) {
    if (crew_.size() == shares_.size()) {
      crew_.post_to(*shares_[s], s);
    } else {
      crew_.post(*shares_[s]);
    }
  }
}

void StreamedRewrite::wait_shares() {
  for (const auto& share : shares_) crew_.wait(*share);
  for (const auto& share : shares_) share->rethrow_failure();
}

bool StreamedRewrite::stop_workers() {
  if (!crew_.stop()) return false;
  shares_.clear();
  shares_.push_back(std::make_unique<StreamedShare>(held_, watch_ ? &*watch_ : nullptr));
  return true;
}

bool StreamedRewrite::write(TextWriter& output, std::size_t count) {
  for (const auto& share : shares_) {
    for (std::size_t i = 0; i < share->size() && share->first() + i < count; ++i) {
      output.write_line(share->text(i), share->has_newline(i));
      if (watch_) watch_->written(batch_first_ + share->first() + i, share->text(i));
      if (output.failed()) return false;
    }
  }
  return true;
}

}  // namespace

RewriteStatus rewrite_streamed(TextReader& input, TextReader& reference, TextWriter& output,
                               std::shared_ptr<const RewritePlan> held, std::uint64_t rest_from,
                               const TextLine& first, const StreamedSettings& settings) {
  StreamedRewrite streamed(reference, std::move(held), rest_from, settings);
  return streamed.run(input, output, first);
}

}  // namespace okikae
