#include "batch/rewrite_text.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "batch/held_pairs.hpp"
#include "batch/piece_batch.hpp"
#include "batch/streamed_rewrite.hpp"
#include "substitute/piece_rewriter.hpp"

namespace okikae {
namespace {

// Threads that rewrite pieces at most, whatever the machine: the memory counted for held
// pairs assumes no more.
constexpr unsigned kMostThreads = 8;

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
// kCompleted when the next batch may follow.
RewriteStatus write_batch(PieceBatch& batch, TextWriter& output, PieceRewriter& rest) {
  if (!batch.write(output)) return RewriteStatus::kOutputUnwritable;
  if (!batch.too_long() && !batch.write_rest(rest, output) && !batch.too_long())
    return RewriteStatus::kOutputUnwritable;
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
  while (const auto raw = input.read_raw()) {
    output.write_raw_text(*raw, after_cr);
    if (output.failed()) return RewriteStatus::kOutputUnwritable;
    after_cr = raw->back() == kCarriageReturn;
  }
  return finish(input, output);
}

// Threads that rewrite pieces: as `settings` asks, or one per core.
unsigned thread_count(const RewriteSettings& settings) {
  return settings.threads != 0 ? settings.threads
                               : std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
}

RewriteStatus rewrite_serially(TextReader& input, TextWriter& output, PieceBatch& batch,
                               std::shared_ptr<const RewritePlan> plan, std::size_t batch_bytes) {
  PieceRewriter rewriter(std::move(plan));
  do {
    batch.rewrite(rewriter, kKeptPerBatchByte * batch_bytes);
    if (const RewriteStatus status = write_batch(batch, output, rewriter);
        status != RewriteStatus::kCompleted)
      return status;
  } while (batch.fill(input, batch_bytes));
  return finish(input, output);
}

// Batches rewritten by worker threads and written in input order by the thread that reads.
class ParallelRewrite {
 public:
  // Starts `threads` workers, or as many as the system gives; throws when it gives none.
  ParallelRewrite(std::shared_ptr<const RewritePlan> plan, unsigned threads,
                  std::size_t batch_bytes)
      : plan_(std::move(plan)), own_(plan_), kept_bytes_(kKeptPerBatchByte * batch_bytes) {
    for (unsigned i = 0; i < threads; ++i) {
      try {
        workers_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        if (workers_.empty()) throw;
        break;
      }
    }
  }

  ~ParallelRewrite() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    waiting_.notify_all();
  }

  ParallelRewrite(const ParallelRewrite&) = delete;
  ParallelRewrite& operator=(const ParallelRewrite&) = delete;

  RewriteStatus run(TextReader& input, TextWriter& output, std::unique_ptr<PieceBatch> first,
                    std::size_t batch_bytes) {
    const std::size_t most_in_flight = kBatchesPerThread * workers_.size() + 1;
    std::vector<std::unique_ptr<PieceBatch>> spare;
    bool input_left = true;
    queue(std::move(first));
    for (;;) {
      while (input_left && in_flight() < most_in_flight) {
        auto batch = spare.empty() ? std::make_unique<PieceBatch>() : take_last(spare);
        input_left = batch->fill(input, batch_bytes);
        if (input_left) queue(std::move(batch));
      }
      auto done = next_done();
      if (!done) return finish(input, output);
      if (const RewriteStatus status = write_batch(*done, output, own_);
          status != RewriteStatus::kCompleted)
        return status;
      spare.push_back(std::move(done));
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

  std::size_t in_flight() {
    const std::lock_guard lock(mutex_);
    return slots_.size();
  }

  void queue(std::unique_ptr<PieceBatch> batch) {
    {
      const std::lock_guard lock(mutex_);
      slots_.push_back({std::move(batch)});
    }
    waiting_.notify_one();
  }

  // The oldest batch once rewritten, or nullptr when none is in flight.
  std::unique_ptr<PieceBatch> next_done() {
    std::unique_lock lock(mutex_);
    if (slots_.empty()) return nullptr;
    finished_.wait(lock, [this] { return slots_.front().done; });
    auto batch = std::move(slots_.front().batch);
    slots_.pop_front();
    return batch;
  }

  void work() {
    PieceRewriter rewriter(plan_);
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
      if (stopping_) return;
      open->taken = true;
      PieceBatch& batch = *open->batch;
      lock.unlock();
      batch.rewrite(rewriter, kept_bytes_);
      lock.lock();
      open->done = true;
      finished_.notify_all();
    }
  }

  std::shared_ptr<const RewritePlan> plan_;
  PieceRewriter own_;       // rewrites what a batch's thread left, on the writing thread
  std::size_t kept_bytes_;  // rewritten texts a batch keeps before it leaves the rest
  std::mutex mutex_;
  std::condition_variable waiting_;   // a batch was queued, or the run is stopping
  std::condition_variable finished_;  // a batch was rewritten
  std::deque<Slot> slots_;            // batches in flight, in input order
  bool stopping_ = false;
  std::vector<std::jthread> workers_;  // last, so that they are joined first
};

}  // namespace

RewriteStatus rewrite_text(TextReader& input, TextReader& reference, TextWriter& output,
                           const RewriteSettings& settings) {
  const auto first = input.read_line(kPieceCapacity);
  if (!first) return finish(input, output);
  auto held = read_held_pairs(reference, settings.held_budget);
  if (reference.failed()) return RewriteStatus::kReferenceUnreadable;
  // What the input holds next tells which parts of the search texts are rare.
  const std::string_view sample = input.read_ahead();
  if (held.rest_from) {
    auto plan = std::make_shared<const RewritePlan>(std::move(held.pairs), sample);
    return rewrite_streamed(input, reference, output, std::move(plan), *held.rest_from, *first,
                            thread_count(settings), settings.stream_batch_bytes);
  }
  auto plan = std::make_shared<const RewritePlan>(std::move(held.pairs), sample);
  if (plan->changes_nothing()) {
    output.write_line(first->text, first->has_newline);
    if (output.failed()) return RewriteStatus::kOutputUnwritable;
    return copy_rest(input, output);
  }

  auto batch = std::make_unique<PieceBatch>();
  batch->fill(input, settings.batch_bytes, &*first);
  const unsigned threads = settings.threads != 0
                               ? settings.threads
                               : std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
  // A small input, all in the first batch, is rewritten by this thread alone.
  if (threads < 2 || batch->reached_end()) {
    return rewrite_serially(input, output, *batch, std::move(plan), settings.batch_bytes);
  }
  std::optional<ParallelRewrite> parallel;
  try {
    parallel.emplace(plan, threads, settings.batch_bytes);
  } catch (const std::system_error&) {
    // No thread could be started: the work is done here.
    return rewrite_serially(input, output, *batch, std::move(plan), settings.batch_bytes);
  }
  return parallel->run(input, output, std::move(batch), settings.batch_bytes);
}

}  // namespace okikae
