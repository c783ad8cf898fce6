#include "batch/streamed_rewrite.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "batch/piece_texts.hpp"
#include "batch/worker_thread.hpp"
#include "common/limits.hpp"
#include "reference/read_pair.hpp"
#include "substitute/replace_all.hpp"
#include "substitute/text_index.hpp"

namespace okikae {
namespace {

// Streamed pairs read at once, handed to every thread together.
constexpr std::size_t kChunkPairs = 16 * 1024;
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

// Texts a batch keeps, as a multiple of its input, before it puts its later pieces off.
constexpr std::size_t kKeptPerInputByte = 4;

// Replacements in one piece past which its whole text is filed again, not each place.
constexpr std::size_t kMostPlacesFiled = 64;

// Pairs of the reference file read in file order, their texts one after another.
class PairChunk {
 public:
  // Reads the next pairs that can change a text; false when none was read (the end of the
  // file, or a failed read: reference.failed()).
  bool read(TextReader& reference) {
    texts_.clear();
    pairs_.clear();
    while (pairs_.size() < kChunkPairs && texts_.size() < kChunkBytes &&
           read_pair(reference, search_, replacement_)) {
      if (!can_change(search_, replacement_)) continue;
      pairs_.push_back({static_cast<std::uint32_t>(texts_.size()),
                        static_cast<std::uint8_t>(search_.size()),
                        static_cast<std::uint8_t>(replacement_.size())});
      texts_ += search_;
      texts_ += replacement_;
    }
    return !pairs_.empty();
  }

  std::size_t size() const { return pairs_.size(); }
  std::string_view search(std::size_t i) const {
    return std::string_view(texts_).substr(pairs_[i].at, pairs_[i].search);
  }
  std::string_view replacement(std::size_t i) const {
    return std::string_view(texts_).substr(pairs_[i].at + pairs_[i].search, pairs_[i].replacement);
  }

 private:
  struct Entry {
    std::uint32_t at;                  // in texts_: the search text, then the replacement text
    std::uint8_t search, replacement;  // sizes, at most 255
  };
  std::string texts_;
  std::vector<Entry> pairs_;
  std::string search_, replacement_;  // the pair being read
};

// What the threads of one batch share: from which piece on the work is given up, because a
// piece grew too long or the texts held grew too large, and how large they are.
class BatchState {
 public:
  BatchState(std::size_t pieces, std::size_t most_bytes)
      : too_long_at_(pieces),
        put_off_from_(pieces),
        most_bytes_(static_cast<std::ptrdiff_t>(most_bytes)) {}

  // The first piece no more work is done on.
  std::size_t work_ends() const {
    return std::min(too_long_at_.load(std::memory_order_relaxed),
                    put_off_from_.load(std::memory_order_relaxed));
  }
  std::size_t too_long_at() const { return too_long_at_.load(); }
  std::size_t put_off_from() const { return put_off_from_.load(); }

  void too_long(std::size_t piece) { lower(too_long_at_, piece); }

  // Counts the texts of the batch `grown` bytes larger (or smaller); when they pass the
  // bound, the pieces after `piece`, and `piece` itself unless it is the first, are put off.
  void grew(std::size_t piece, std::ptrdiff_t grown) {
    const std::ptrdiff_t held = bytes_.fetch_add(grown) + grown;
    if (grown > 0 && held > most_bytes_) lower(put_off_from_, std::max<std::size_t>(piece, 1));
  }

 private:
  static void lower(std::atomic<std::size_t>& value, std::size_t to) {
    std::size_t now = value.load();
    while (to < now && !value.compare_exchange_weak(now, to)) {
    }
  }

  std::atomic<std::size_t> too_long_at_;   // the first piece found too long
  std::atomic<std::size_t> put_off_from_;  // the first piece put off to the next batch
  std::atomic<std::ptrdiff_t> bytes_{0};   // texts held beyond the input
  std::ptrdiff_t most_bytes_;
};

// Where replace_all put its replacement texts.
struct Places final : ReplacementObserver {
  void replaced_at(std::size_t position, std::size_t length) override {
    if (list.size() <= kMostPlacesFiled || every) list.push_back({position, length});
  }
  std::vector<std::pair<std::size_t, std::size_t>> list;  // at most kMostPlacesFiled + 1,
                                                          //   unless `every`
  bool every = false;                                     // every place is listed, for an observer
};

// The pieces of a batch one thread rewrites, numbered `first_` on in the batch.
class Share {
 public:
  // `watch`, when given, is told what is done to the pieces.
  Share(std::shared_ptr<const RewritePlan> held, RunWatch* watch)
      : held_pairs_(held->pair_count()), held_(std::move(held)), watch_(watch) {
    held_.observe(watch);
    places_.every = watch != nullptr;
  }

  // Takes pieces [first, first + texts.size()) of the batch, and whether each has a newline;
  // the batch's first piece is piece `batch_first` of the input.
  void take(std::size_t first, std::vector<std::string_view> texts, std::vector<bool> newline,
            std::uint64_t batch_first) {
    first_ = first;
    batch_first_ = batch_first;
    texts_.take(std::move(texts));
    newline_ = std::move(newline);
    seen_.assign(texts_.size(), 0);
    released_ = texts_.size();
  }

  // Applies the held pairs to every piece, then files the texts in the index.
  void rewrite_held(BatchState& state) {
    for (std::size_t i = 0; i < texts_.size() && first_ + i < state.work_ends(); ++i) {
      if (watch_ != nullptr) watch_->read(batch_first_ + first_ + i, texts_[i], newline_[i]);
      const auto text = held_.rewrite(texts_[i], limit(i));
      if (!text) {
        state.too_long(first_ + i);
        break;
      }
      if (text->data() != texts_[i].data()) {
        state.grew(first_ + i, static_cast<std::ptrdiff_t>(text->size()) -
                                   static_cast<std::ptrdiff_t>(texts_[i].size()));
        texts_.assign(i, *text);
      }
    }
    index_.build(texts_.all());
  }

  // Applies the pairs of `chunk`, in order, to the pieces that may hold them; `first_pair`
  // numbers the chunk's first pair in the pass (from 1).
  void apply(const PairChunk& chunk, std::uint64_t first_pair, BatchState& state) {
    for (std::size_t k = 0; k < chunk.size(); ++k) {
      release_from(state.work_ends());
      if (released_ == 0) return;
      const std::uint64_t stamp = first_pair + k;
      const std::string_view search = chunk.search(k);
      candidates_.clear();
      index_.for_candidates(search, [&](std::uint32_t i) {
        if (seen_[i] == stamp || i >= released_) return;
        seen_[i] = stamp;
        candidates_.push_back(i);
      });
      for (const std::uint32_t i : candidates_)
        if (!apply_to(i, search, chunk.replacement(k), state, stamp)) break;
      if (index_.wants_rebuild()) index_.build(texts_.all());
    }
  }

  // Piece `i` of the share as rewritten.
  std::string_view text(std::size_t i) const { return texts_[i]; }
  bool has_newline(std::size_t i) const { return newline_[i]; }
  std::size_t first() const { return first_; }
  std::size_t size() const { return texts_.size(); }

 private:
  std::size_t limit(std::size_t i) const { return rewritten_text_limit(newline_[i]); }

  // Frees the texts of the pieces from `end` of the batch on: no more work is done on them.
  void release_from(std::size_t end) {
    const std::size_t local = end > first_ ? std::min(end - first_, texts_.size()) : 0;
    for (; released_ > local; --released_) texts_.release(released_ - 1);
  }

  // Applies one pair, the `stamp`th streamed, to piece `i`; false when the piece grew too long.
  bool apply_to(std::uint32_t i, std::string_view search, std::string_view replacement,
                BatchState& state, std::uint64_t stamp) {
    places_.list.clear();
    const std::string_view text = texts_[i];
    switch (replace_all(text, search, replacement, spare_, limit(i), &places_)) {
      case ReplaceResult::kUnchanged:
        return true;
      case ReplaceResult::kTooLong:
        state.too_long(first_ + i);
        release_from(first_ + i);
        return false;
      case ReplaceResult::kReplaced:
        break;
    }
    state.grew(first_ + i, static_cast<std::ptrdiff_t>(spare_.size()) -
                               static_cast<std::ptrdiff_t>(text.size()));
    if (watch_ != nullptr) tell(i, text, search.size(), stamp);
    texts_.assign(i, spare_);
    give_back_if_large(spare_);
    const std::string_view now = texts_[i];
    if (places_.list.size() > kMostPlacesFiled) {
      index_.add_around(i, now, 0, now.size());
    } else {
      for (const auto& [at, length] : places_.list) index_.add_around(i, now, at, length);
    }
    return true;
  }

  // Tells the watch that the `stamp`th streamed pair turned piece `i` from `before` into spare_.
  void tell(std::uint32_t i, std::string_view before, std::size_t search_size,
            std::uint64_t stamp) {
    at_.clear();
    for (const auto& [place, length] : places_.list)
      at_.push_back(place_before(place, at_.size(), search_size, length));
    watch_->at(batch_first_ + first_ + i);
    watch_->pair_applied_at(held_pairs_ + stamp - 1, before, spare_, at_);
  }

  std::size_t held_pairs_;  // pairs the held plan numbers; the streamed ones come after
  PieceRewriter held_;
  RunWatch* watch_;
  std::vector<std::size_t> at_;  // where a pair's search text stood, for the watch
  std::uint64_t batch_first_ = 0;
  std::size_t first_ = 0;
  PieceTexts texts_;
  std::vector<bool> newline_;
  std::vector<std::uint64_t> seen_;  // per piece: the last pair it was checked for
  std::size_t released_ = 0;         // pieces [released_, size) are given up
  TextIndex index_;
  std::vector<std::uint32_t> candidates_;
  std::string spare_;
  Places places_;
};

// Threads that run one job on every share and are waited for; with none, the job runs on
// the calling thread.
class Crew {
 public:
  // Starts up to `wanted` threads, as many as the system gives.
  explicit Crew(unsigned wanted) {
    // A thread or the memory for one refused ends the starting: those started share the
    // work, and with none it runs on the calling thread. Nothing escapes, so a worker
    // started is always stopped by the destructor.
    try {
      workers_.reserve(wanted);
      for (unsigned i = 0; i < wanted; ++i) workers_.emplace_back([this, i] { work(i); });
    } catch (...) {
    }
  }

  ~Crew() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
  }

  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  // How many shares the work is cut into.
  std::size_t size() const { return std::max<std::size_t>(1, workers_.size()); }

  // Starts `job(share)` for every share; with no thread, runs it here.
  void start(std::function<void(std::size_t)> job) {
    if (workers_.empty()) return job(0);
    {
      const std::lock_guard lock(mutex_);
      job_ = std::move(job);
      pending_ = workers_.size();
      ++generation_;
    }
    wake_.notify_all();
  }

  // Waits until the job started is done on every share; raises what a thread of it raised.
  void wait() {
    if (workers_.empty()) return;
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

  // Waits as `wait` does, dropping what a thread raised: for a failure of the caller's own.
  void wait_quietly() noexcept {
    if (workers_.empty()) return;
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    failure_ = nullptr;
  }

 private:
  void work(std::size_t share) {
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      lock.unlock();
      std::exception_ptr failure;
      try {
        job_(share);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure && !failure_) failure_ = failure;
      if (--pending_ == 0) done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;  // a job was started, or the crew is stopping
  std::condition_variable done_;  // a share's job ended
  std::function<void(std::size_t)> job_;
  std::size_t pending_ = 0;  // shares whose job has not ended
  std::uint64_t generation_ = 0;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::vector<WorkerThread> workers_;  // last, so that they are joined first
};

// The input of a batch: the pieces as read, kept until they are written.
struct BatchInput {
  struct Piece {
    std::size_t at, length;
    bool has_newline;
  };
  std::string bytes;
  std::vector<Piece> pieces;
  bool reached_end = false;

  // Reads pieces until about `size` bytes are held or the input ends.
  void fill(TextReader& input, std::size_t size) {
    bytes.reserve(size + kPieceCapacity);  // the pieces' views stay valid while it fills
    while (bytes.size() < size && !reached_end) {
      const auto piece = input.read_line(kPieceCapacity);
      if (!piece) {
        reached_end = true;
        break;
      }
      add(*piece);
    }
  }
  void add(const TextLine& piece) {
    pieces.push_back({bytes.size(), piece.text.size(), piece.has_newline});
    bytes.append(piece.text);
  }
  // Forgets the first `count` pieces.
  void drop(std::size_t count) {
    if (count == pieces.size()) {
      bytes.clear();
      pieces.clear();
      return;
    }
    const std::size_t from = pieces[count].at;
    bytes.erase(0, from);
    pieces.erase(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(count));
    for (Piece& piece : pieces) piece.at -= from;
  }
};

// Hands the pieces of `batch`, whose first is piece `batch_first` of the input, to the shares,
// each about the same number of bytes.
void share_out(const BatchInput& batch, std::uint64_t batch_first, std::vector<Share>& shares) {
  const std::size_t per_share = batch.bytes.size() / shares.size() + 1;
  std::size_t next = 0;
  for (std::size_t s = 0; s < shares.size(); ++s) {
    const std::size_t first = next;
    std::vector<std::string_view> texts;
    std::vector<bool> newline;
    std::size_t bytes = 0;
    while (next < batch.pieces.size() && (bytes < per_share || s + 1 == shares.size())) {
      const auto& piece = batch.pieces[next++];
      texts.push_back(std::string_view(batch.bytes).substr(piece.at, piece.length));
      newline.push_back(piece.has_newline);
      bytes += piece.length + 1;
    }
    shares[s].take(first, std::move(texts), std::move(newline), batch_first);
  }
}

// The streamed pairs applied to every share, the file read once: a chunk is read while the
// threads apply the one before. kCompleted, or kReferenceUnreadable.
RewriteStatus apply_rest(TextReader& reference, std::uint64_t rest_from, Crew& crew,
                         std::vector<Share>& shares, BatchState& state) {
  if (!reference.seek(rest_from)) return RewriteStatus::kReferenceUnreadable;
  PairChunk chunks[2];
  std::size_t current = 0;
  std::uint64_t first_pair = 1;
  bool more = chunks[current].read(reference);
  while (more) {
    const PairChunk& chunk = chunks[current];
    crew.start([&, first_pair](std::size_t s) { shares[s].apply(chunk, first_pair, state); });
    first_pair += chunk.size();
    current ^= 1;
    try {
      more = chunks[current].read(reference);
    } catch (...) {
      crew.wait_quietly();  // the threads still read the chunk before
      throw;
    }
    crew.wait();
  }
  return reference.failed() ? RewriteStatus::kReferenceUnreadable : RewriteStatus::kCompleted;
}

// The end of a run that wrote every piece it read.
RewriteStatus finish(const TextReader& input, TextWriter& output) {
  if (input.failed()) {
    output.flush();
    return RewriteStatus::kInputUnreadable;
  }
  return output.flush() ? RewriteStatus::kCompleted : RewriteStatus::kOutputUnwritable;
}

}  // namespace

RewriteStatus rewrite_streamed(TextReader& input, TextReader& reference, TextWriter& output,
                               std::shared_ptr<const RewritePlan> held, std::uint64_t rest_from,
                               const TextLine& first, unsigned threads, std::size_t batch_bytes,
                               RunObserver* observer) {
  BatchInput batch;
  batch.add(first);
  std::optional<RunWatch> watch;
  if (observer != nullptr) {
    watch.emplace(*observer);
    threads = 1;
  }
  std::vector<Share> shares;
  Crew crew(threads > 1 ? threads : 0);
  shares.reserve(crew.size());
  for (std::size_t s = 0; s < crew.size(); ++s)
    shares.emplace_back(held, watch ? &*watch : nullptr);
  std::uint64_t batch_first = 0;  // the input's number for the batch's first piece
  for (;;) {
    batch.fill(input, batch_bytes);
    if (batch.pieces.empty()) return finish(input, output);
    share_out(batch, batch_first, shares);
    BatchState state(batch.pieces.size(),
                     kKeptPerInputByte * std::max(batch_bytes, kPieceCapacity));
    crew.start([&](std::size_t s) { shares[s].rewrite_held(state); });
    crew.wait();
    if (apply_rest(reference, rest_from, crew, shares, state) != RewriteStatus::kCompleted) {
      output.flush();
      return RewriteStatus::kReferenceUnreadable;
    }
    // The pieces before the first given up are done; after a piece too long, nothing is.
    const std::size_t done = std::min(state.too_long_at(), state.put_off_from());
    for (const Share& share : shares) {
      for (std::size_t i = 0; i < share.size() && share.first() + i < done; ++i) {
        output.write_line(share.text(i), share.has_newline(i));
        if (watch) watch->written(batch_first + share.first() + i, share.text(i));
        if (output.failed()) return RewriteStatus::kOutputUnwritable;
      }
    }
    if (state.too_long_at() < state.put_off_from()) {
      if (watch) watch->too_long(batch_first + state.too_long_at());
      output.flush();
      return RewriteStatus::kPieceTooLong;
    }
    batch.drop(done);
    batch_first += done;
  }
}

}  // namespace okikae
