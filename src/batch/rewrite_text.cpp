#include "batch/rewrite_text.hpp"

#include <algorithm>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "batch/crew.hpp"
#include "batch/held_pairs.hpp"
#include "batch/piece_batch.hpp"
#include "batch/streamed_rewrite.hpp"
#include "common/cores.hpp"
#include "substitute/piece_rewriter.hpp"

namespace okikae {
namespace {

// Batches read ahead per thread: enough to keep every thread busy while one is written.
constexpr std::size_t kBatchesPerThread = 2;

// Writes one rewritten batch, and the pieces its thread left, rewritten here by `rest`;
// kCompleted when the next batch may follow. When memory runs out while the pieces left
// are rewritten, `make_room` is asked to free some: true when it did, and the rewriting
// goes on where it stopped; else the failure goes on up.
template <typename MakeRoom>
RewriteStatus write_batch(PieceBatch& batch, TextWriter& output, PieceRewriter& rest,
                          MakeRoom make_room) {
  if (!batch.write(output)) return RewriteStatus::kOutputUnwritable;
  for (;;) {
    try {
      if (!batch.too_long() && !batch.write_rest(rest, output) && !batch.too_long())
        return RewriteStatus::kOutputUnwritable;
      break;
    } catch (const std::bad_alloc&) {
      if (!make_room()) throw;
    }
  }
  if (batch.too_long()) {
    output.flush();
    return RewriteStatus::kPieceTooLong;
  }
  return RewriteStatus::kCompleted;
}

// With no pair that can change anything, the rest of the input goes out as it came in.
RewriteStatus copy_rest(TextReader& input, TextWriter& output) {
  // A line read never stops between a CR and its LF, so the first raw byte has no CR of
  // its own before it.
  bool after_cr = false;
  // Read in what fills the writer's buffer, a block goes from the reader's own straight to
  // the sink when no newline in it gains a carriage return.
  while (const auto raw = input.read_raw(output.room())) {
    output.write_raw_text(*raw, after_cr);
    if (output.failed()) return RewriteStatus::kOutputUnwritable;
    after_cr = raw->back() == kCarriageReturn;
  }
  return finish_rewrite(input, output);
}

// Threads that rewrite pieces: as `settings` asks, or one per core the process may run on
// (on two cores of many, eight threads taking turns cost fullwidth-62 0.071 s, two 0.051);
// one when one observer watches.
unsigned thread_count(const RewriteSettings& settings) {
  if (settings.observer != nullptr) return 1;
  return settings.threads != 0 ? settings.threads : std::clamp(usable_cores(), 1u, kMostThreads);
}

// Every batch on this thread, told to `observer` or to an observer of `observers` per batch.
RewriteStatus rewrite_serially(TextReader& input, TextWriter& output, PieceBatch& batch,
                               std::shared_ptr<const RewritePlan> plan, std::size_t batch_bytes,
                               RunObserver* observer, RunObservers* observers) {
  PieceRewriter rewriter(std::move(plan));
  std::optional<RunWatch> watch;
  if (observer != nullptr) {
    watch.emplace(*observer);
    rewriter.observe(&*watch);
  }
  std::uint64_t first_piece = 0;
  do {
    std::unique_ptr<BatchObserver> seen;
    if (observers != nullptr) {
      seen = observers->batch();
      watch.emplace(*seen);
      rewriter.observe(&*watch);
      batch.watch(&*watch, 0);
    } else if (watch) {
      batch.watch(&*watch, first_piece);
      first_piece += batch.size();
    }
    batch.rewrite(rewriter, kKeptPerInputByte * batch_bytes);
    const RewriteStatus status = write_batch(batch, output, rewriter, [] { return false; });
    if (seen) observers->merge(*seen);
    if (status != RewriteStatus::kCompleted) return status;
  } while (batch.fill(input, batch_bytes));
  return finish_rewrite(input, output);
}

// Batches rewritten by the crew's workers and written in input order by the thread that
// reads. Memory running out never ends a run that one thread could complete: when the
// reading thread or a worker's batch meets the end of memory, every worker is stopped, their
// memory given back, and the work goes on on the reading thread alone, a failed batch
// rewritten again from where it stopped.
class ParallelRewrite {
 public:
  // Starts up to `threads` workers: as many as the system gives, none included.
  // With `observers`, every batch is told to an observer of its own, merged once it is written.
  ParallelRewrite(std::shared_ptr<const RewritePlan> plan, unsigned threads,
                  std::size_t batch_bytes, RunObservers* observers)
      : plan_(std::move(plan)),
        observers_(observers),
        kept_bytes_(kKeptPerInputByte * batch_bytes),
        crew_(threads) {
    with_room([&] {
      rewriters_.resize(crew_.threads());
      for (auto& rewriter : rewriters_)
        if (!rewriter && (crew_.size() != 0 || &rewriter == &rewriters_.back()))
          rewriter.emplace(plan_);
    });
  }

  ParallelRewrite(const ParallelRewrite&) = delete;
  ParallelRewrite& operator=(const ParallelRewrite&) = delete;

  RewriteStatus run(TextReader& input, TextWriter& output, std::unique_ptr<PieceBatch> first,
                    std::size_t batch_bytes) {
    bool input_left = true;
    auto first_job = with_room([&] { return std::make_unique<BatchJob>(*this); });
    first_job->batch = std::move(*first);
    queue(first_job);
    for (;;) {
      while (input_left && in_flight_.size() < most_in_flight()) {
        auto job = with_room(
            [&] { return spare_.empty() ? std::make_unique<BatchJob>(*this) : take_last(spare_); });
        try {
          input_left = job->batch.fill(input, batch_bytes);
        } catch (const std::bad_alloc&) {
          // The pieces read before it stay in the batch; none is lost.
          if (!stop_workers()) throw;
        }
        if (!job->batch.empty()) queue(job);
      }
      if (in_flight_.empty()) return finish_rewrite(input, output);
      auto done = std::move(in_flight_.front());
      in_flight_.pop_front();
      crew_.wait(*done);
      own().observe(done->watch ? &*done->watch : nullptr);
      // A batch whose rewriting ran out of memory is tried once more on this thread, the
      // workers stopped first (also when an earlier batch stopped them) so that their memory
      // is free; only a second failure ends the run.
      if (done->batch.failed()) {
        stop_workers();
        done->batch.rewrite(own(), kept_bytes_);
      }
      const RewriteStatus status =
          write_batch(done->batch, output, own(), [this] { return stop_workers(); });
      if (done->seen) {
        observers_->merge(*done->seen);
        done->batch.watch(nullptr, 0);
        done->watch.reset();
        done->seen.reset();
      }
      if (status != RewriteStatus::kCompleted) return status;
      try {
        spare_.push_back(std::move(done));
      } catch (const std::bad_alloc&) {
        // Not kept for reuse: the next batch makes its own.
      }
    }
  }

 private:
  // A batch and its rewriting, as the crew runs it.
  struct BatchJob final : CrewTask {
    explicit BatchJob(ParallelRewrite& owner) : owner(owner) {}
    void run(std::size_t thread) noexcept override {
      PieceRewriter& rewriter = *owner.rewriters_[thread];
      rewriter.observe(watch ? &*watch : nullptr);
      batch.rewrite(rewriter, owner.kept_bytes_);
    }
    ParallelRewrite& owner;
    PieceBatch batch;
    std::unique_ptr<BatchObserver> seen;  // told of the batch, when the run is observed
    std::optional<RunWatch> watch;        // tells `seen`
  };

  static std::unique_ptr<BatchJob> take_last(std::vector<std::unique_ptr<BatchJob>>& from) {
    auto last = std::move(from.back());
    from.pop_back();
    return last;
  }

  // The reading thread's rewriter.
  PieceRewriter& own() { return *rewriters_.back(); }

  // `step`, done again after the workers are stopped when memory ran out while they ran.
  template <typename Step>
  auto with_room(Step step) -> decltype(step()) {
    for (;;) {
      try {
        return step();
      } catch (const std::bad_alloc&) {
        if (!stop_workers()) throw;
      }
    }
  }

  // Stops and joins every worker, so that their memory is free, and gives back their
  // rewriters and the batches kept for reuse; false when no worker was left to stop. Batches
  // they took are rewritten by then; the others are left for this thread.
  bool stop_workers() {
    spare_.clear();
    if (!crew_.stop()) return false;
    for (std::size_t i = 0; i + 1 < rewriters_.size(); ++i) rewriters_[i].reset();
    return true;
  }

  // Batches read ahead at most: enough to keep every worker busy while one is written.
  std::size_t most_in_flight() const { return kBatchesPerThread * crew_.size() + 1; }

  // Hands the batch of `job` to the crew, in input order.
  void queue(std::unique_ptr<BatchJob>& job) {
    if (observers_ != nullptr) {
      with_room([&] { job->seen = observers_->batch(); });
      job->watch.emplace(*job->seen);
      job->batch.watch(&*job->watch, 0);
    }
    with_room([&] { in_flight_.push_back(std::move(job)); });
    crew_.post(*in_flight_.back());
  }

  std::shared_ptr<const RewritePlan> plan_;
  RunObservers* observers_;                              // told of every batch, if set
  std::vector<std::unique_ptr<BatchJob>> spare_;         // written batches, kept to be filled again
  std::deque<std::unique_ptr<BatchJob>> in_flight_;      // posted, in input order
  std::vector<std::optional<PieceRewriter>> rewriters_;  // per thread of the crew; the
                                                         //   reading thread's last
  std::size_t kept_bytes_;  // rewritten texts a batch keeps before it leaves the rest
  Crew crew_;               // last, so that its workers are joined first
};

}  // namespace

RewriteStatus rewrite_text(TextReader& input, TextReader& reference, TextWriter& output,
                           const RewriteSettings& settings) {
  const auto first = input.read_line(kPieceCapacity);
  if (!first) return finish_rewrite(input, output);
  // What the input holds next tells which parts of the search texts are rare, and whether
  // many of them occur.
  const std::string_view sample = input.read_ahead();
  auto held = read_held_pairs(reference, settings.held_budget, settings.held_most_pairs, sample);
  if (reference.failed()) return RewriteStatus::kReferenceUnreadable;
  if (held.rest_from) {
    auto plan = std::make_shared<const RewritePlan>(std::move(held.pairs), sample, settings.engine);
    // Watched batch by batch, the streamed pairs are told to one observer, on one thread.
    std::unique_ptr<BatchObserver> whole;
    if (settings.observers != nullptr) whole = settings.observers->batch();
    RunObserver* observer = whole ? whole.get() : settings.observer;
    const RewriteStatus status =
        rewrite_streamed(input, reference, output, std::move(plan), *held.rest_from, *first,
                         {.threads = thread_count(settings),
                          .batch_bytes = settings.stream_batch_bytes,
                          .observer = observer,
                          .counts = settings.counts});
    if (whole) settings.observers->merge(*whole);
    return status;
  }
  auto plan = std::make_shared<const RewritePlan>(std::move(held.pairs), sample, settings.engine);
  // An observer hears of every piece, also where nothing can change one.
  if (plan->changes_nothing() && settings.observer == nullptr && settings.observers == nullptr) {
    output.write_line(first->text, first->has_newline);
    if (output.failed()) return RewriteStatus::kOutputUnwritable;
    return copy_rest(input, output);
  }

  auto batch = std::make_unique<PieceBatch>();
  batch->fill(input, settings.batch_bytes, &*first);
  const unsigned threads = thread_count(settings);
  // A small input, all in the first batch, is rewritten by this thread alone.
  if (threads < 2 || batch->reached_end()) {
    return rewrite_serially(input, output, *batch, std::move(plan), settings.batch_bytes,
                            settings.observer, settings.observers);
  }
  ParallelRewrite parallel(std::move(plan), threads, settings.batch_bytes, settings.observers);
  return parallel.run(input, output, std::move(batch), settings.batch_bytes);
}

}  // namespace okikae
