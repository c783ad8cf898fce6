#include "batch/rewrite_text.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "batch/held_pairs.hpp"
#include "batch/piece_batch.hpp"
#include "batch/streamed_rewrite.hpp"
#include "batch/worker_thread.hpp"
#include "substitute/piece_rewriter.hpp"

namespace okikae {
namespace {

// Batches read ahead per thread: enough to keep every thread busy while one is written.
constexpr std::size_t kBatchesPerThread = 2;

// The end of a run that wrote every piece it read.
RewriteStatus finish(const TextReader& input, TextWriter& output) {
  if (input.failed()) {
    output.flush();
    return RewriteStatus::kInputUnreadable;
  }
  return output.flush() ? RewriteStatus::kCompleted : RewriteStatus::kOutputUnwritable;
}

// Rewritten texts a batch keeps, as a multiple of its input: past that, the pieces left are
// rewritten and written one at a time by the thread that writes.
constexpr std::size_t kKeptPerBatchByte = 4;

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
  return finish(input, output);
}

// Threads that rewrite pieces: as `settings` asks, or one per core; one when observed.
unsigned thread_count(const RewriteSettings& settings) {
  if (settings.observer != nullptr) return 1;
  return settings.threads != 0 ? settings.threads
                               : std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
}

RewriteStatus rewrite_serially(TextReader& input, TextWriter& output, PieceBatch& batch,
                               std::shared_ptr<const RewritePlan> plan, std::size_t batch_bytes,
                               RunObserver* observer) {
  PieceRewriter rewriter(std::move(plan));
  std::optional<RunWatch> watch;
  if (observer != nullptr) {
    watch.emplace(*observer);
    rewriter.observe(&*watch);
  }
  std::uint64_t first_piece = 0;
  do {
    if (watch) {
      batch.watch(&*watch, first_piece);
      first_piece += batch.size();
    }
    batch.rewrite(rewriter, kKeptPerBatchByte * batch_bytes);
    if (const RewriteStatus status = write_batch(batch, output, rewriter, [] { return false; });
        status != RewriteStatus::kCompleted)
      return status;
  } while (batch.fill(input, batch_bytes));
  return finish(input, output);
}

// Batches rewritten by worker threads and written in input order by the thread that reads.
// Memory running out never ends a run that one thread could complete: a worker that
// cannot get its memory leaves, and when the reading thread or a worker's batch meets the
// end of memory, every worker is stopped, their memory given back, and the work goes on
// on the reading thread alone. With no worker left, the reading thread rewrites the
// batches itself.
class ParallelRewrite {
 public:
  // Starts up to `threads` workers: as many as the system gives, none included.
  ParallelRewrite(std::shared_ptr<const RewritePlan> plan, unsigned threads,
                  std::size_t batch_bytes)
      : plan_(std::move(plan)), own_(plan_), kept_bytes_(kKeptPerBatchByte * batch_bytes) {
    // No room or no thread for more workers: those started go on, and with none this
    // thread does the work.
    try {
      workers_.reserve(threads);  // so that starting a worker never moves the others
    } catch (...) {
      return;
    }
    for (unsigned i = 0; i < threads; ++i) {
      {
        const std::lock_guard lock(mutex_);
        ++live_;  // counted before it starts, so that its leaving never goes below zero
      }
      try {
        workers_.emplace_back([this] { work(); });
      } catch (...) {
        leave();
        break;
      }
    }
  }

  ~ParallelRewrite() { stop_workers(); }

  ParallelRewrite(const ParallelRewrite&) = delete;
  ParallelRewrite& operator=(const ParallelRewrite&) = delete;

  RewriteStatus run(TextReader& input, TextWriter& output, std::unique_ptr<PieceBatch> first,
                    std::size_t batch_bytes) {
    bool input_left = true;
    with_room([&] { queue(first); });
    for (;;) {
      while (input_left && in_flight() < most_in_flight()) {
        auto batch = with_room(
            [&] { return spare_.empty() ? std::make_unique<PieceBatch>() : take_last(spare_); });
        try {
          input_left = batch->fill(input, batch_bytes);
        } catch (const std::bad_alloc&) {
          // The pieces read before it stay in the batch; none is lost.
          if (!stop_workers()) throw;
        }
        if (!batch->empty()) with_room([&] { queue(batch); });
      }
      auto done = next_done();
      if (!done) return finish(input, output);
      // A batch whose rewriting ran out of memory is tried once more on this thread, the
      // workers stopped first (also when an earlier batch stopped them) so that their memory
      // is free; only a second failure ends the run.
      if (done->failed()) {
        stop_workers();
        done->rewrite(own_, kept_bytes_);
      }
      if (const RewriteStatus status =
              write_batch(*done, output, own_, [this] { return stop_workers(); });
          status != RewriteStatus::kCompleted)
        return status;
      spare_.push_back(std::move(done));
    }
  }

 private:
  struct Slot {
    std::unique_ptr<PieceBatch> batch;
    bool taken = false;  // a worker is rewriting it, or has
    bool done = false;   // rewritten
  };

  static std::unique_ptr<PieceBatch> take_last(std::vector<std::unique_ptr<PieceBatch>>& from) {
    auto last = std::move(from.back());
    from.pop_back();
    return last;
  }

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

  // Stops and joins every worker, so that their memory is free, and gives back the batches
  // kept for reuse; false when no worker was left to stop. Batches they took are rewritten by
  // then; the others are left for this thread.
  bool stop_workers() {
    spare_.clear();
    if (workers_.empty()) return false;
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    waiting_.notify_all();
    workers_.clear();  // joins them
    return true;
  }

  // Batches read ahead at most: enough to keep every worker busy while one is written.
  std::size_t most_in_flight() const { return kBatchesPerThread * workers_.size() + 1; }

  std::size_t in_flight() {
    const std::lock_guard lock(mutex_);
    return slots_.size();
  }

  // Hands `batch` to the workers; it stays with the caller when memory runs out.
  void queue(std::unique_ptr<PieceBatch>& batch) {
    {
      const std::lock_guard lock(mutex_);
      slots_.emplace_back();
      slots_.back().batch = std::move(batch);
    }
    waiting_.notify_one();
  }

  // The oldest batch once rewritten, or nullptr when none is in flight. With no worker
  // left, this thread rewrites it.
  std::unique_ptr<PieceBatch> next_done() {
    std::unique_lock lock(mutex_);
    if (slots_.empty()) return nullptr;
    finished_.wait(lock,
                   [this] { return slots_.front().done || (live_ == 0 && !slots_.front().taken); });
    auto batch = std::move(slots_.front().batch);
    const bool done = slots_.front().done;
    slots_.pop_front();
    lock.unlock();
    if (!done) batch->rewrite(own_, kept_bytes_);
    return batch;
  }

  // A worker that ends: one fewer to wait for.
  void leave() {
    {
      const std::lock_guard lock(mutex_);
      --live_;
    }
    finished_.notify_all();
  }

  void work() {
    std::optional<PieceRewriter> rewriter;
    try {
      rewriter.emplace(plan_);
    } catch (...) {
      leave();  // no memory for this worker: the others, or the reading thread, go on
      return;
    }
    std::unique_lock lock(mutex_);
    for (;;) {
      // A slot is removed only once done, and a deque keeps its elements in place when
      // others are added or removed at its ends, so the slot found stays valid.
      Slot* open = nullptr;
      waiting_.wait(lock, [&] {
        const auto found =
            std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.taken; });
        open = found == slots_.end() ? nullptr : &*found;
        return stopping_ || open != nullptr;
      });
      if (stopping_) break;
      open->taken = true;
      PieceBatch& batch = *open->batch;
      lock.unlock();
      batch.rewrite(*rewriter, kept_bytes_);
      lock.lock();
      open->done = true;
      finished_.notify_all();
    }
    lock.unlock();
    leave();
  }

  std::shared_ptr<const RewritePlan> plan_;
  PieceRewriter own_;       // rewrites what the workers leave, on the reading thread
  std::size_t kept_bytes_;  // rewritten texts a batch keeps before it leaves the rest
  std::mutex mutex_;
  std::condition_variable waiting_;   // a batch was queued, or the workers are stopping
  std::condition_variable finished_;  // a batch was rewritten, or a worker left
  std::deque<Slot> slots_;            // batches in flight, in input order
  std::vector<std::unique_ptr<PieceBatch>> spare_;  // written batches, kept to be filled again
  unsigned live_ = 0;                               // workers started and not yet ended
  bool stopping_ = false;
  std::vector<WorkerThread> workers_;  // last, so that they are joined first
};

}  // namespace

RewriteStatus rewrite_text(TextReader& input, TextReader& reference, TextWriter& output,
                           const RewriteSettings& settings) {
  const auto first = input.read_line(kPieceCapacity);
  if (!first) return finish(input, output);
  // What the input holds next tells which parts of the search texts are rare, and whether
  // many of them occur.
  const std::string_view sample = input.read_ahead();
  auto held = read_held_pairs(reference, settings.held_budget, settings.held_most_pairs, sample);
  if (reference.failed()) return RewriteStatus::kReferenceUnreadable;
  if (held.rest_from) {
    auto plan = std::make_shared<const RewritePlan>(std::move(held.pairs), sample, settings.engine);
    return rewrite_streamed(input, reference, output, std::move(plan), *held.rest_from, *first,
                            thread_count(settings), settings.stream_batch_bytes, settings.observer);
  }
  auto plan = std::make_shared<const RewritePlan>(std::move(held.pairs), sample, settings.engine);
  // An observer hears of every piece, also where nothing can change one.
  if (plan->changes_nothing() && settings.observer == nullptr) {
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
                            settings.observer);
  }
  ParallelRewrite parallel(std::move(plan), threads, settings.batch_bytes);
  return parallel.run(input, output, std::move(batch), settings.batch_bytes);
}

}  // namespace okikae
