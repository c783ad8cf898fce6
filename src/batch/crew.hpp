// The worker threads of a run, for held and streamed pairs alike. The thread that reads
// posts tasks, which the workers take in the order posted; a task no worker took is run by
// the thread that waits for it. Memory running out is the caller's to answer, always the
// same way: `stop` joins every worker, so that the memory they held is free, and the work
// left goes on on the calling thread alone.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "batch/worker_thread.hpp"

namespace okikae {

class Crew;

// Work for the crew. A task is posted at most once between waits, and outlives its wait.
class CrewTask {
 public:
  // Does the work on thread `thread` of the crew (Crew::threads() numbers them). Must not
  // throw: a failure is kept by the task, for whoever waits for it.
  virtual void run(std::size_t thread) noexcept = 0;

 protected:
  ~CrewTask() = default;

 private:
  friend class Crew;
  enum class State { kIdle, kQueued, kTaken, kDone };
  State state_ = State::kIdle;
  CrewTask* next_ = nullptr;  // the next task queued
};

class Crew {
 public:
  // Starts up to `wanted` workers: as many as the system gives, none included.
  explicit Crew(unsigned wanted);
  // Stops the workers (stop()).
  ~Crew();

  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  // Workers running: 0 when none started, and once stopped.
  std::size_t size() const { return workers_.size(); }

  // The threads a task may run on: the workers started, numbered from 0, and the calling
  // thread after them. Fixed for the crew's life, so that per-thread state can be sized by it.
  std::size_t threads() const { return started_ + 1; }

  // Queues `task` for the workers; with none running, it waits to be run by `wait`.
  void post(CrewTask& task);
  // Queues `task` for worker `worker` (below size()) alone, as `post` does: work that stays
  // on one thread keeps its memory with that thread's allocator.
  void post_to(CrewTask& task, std::size_t worker);

  // Returns once `task`, posted, has run: by a worker, or on this thread when none took it.
  void wait(CrewTask& task);

  // Stops and joins every worker, a task a worker runs finished first; the tasks queued are
  // left to `wait`. False when no worker was running.
  bool stop();

 private:
  // Tasks queued and not taken, in order.
  struct Queue {
    CrewTask* first = nullptr;
    CrewTask* last = nullptr;
    void push(CrewTask& task);
    CrewTask* pop();
  };

  void queue(CrewTask& task, Queue& into);
  void work(std::size_t thread);

  std::mutex mutex_;
  std::condition_variable wake_;  // a task was queued, or the crew is stopping
  std::condition_variable done_;  // a task was run
  Queue shared_;                  // for any worker
  std::vector<Queue> own_;        // per worker: for it alone
  bool stopping_ = false;
  std::size_t started_ = 0;
  std::vector<WorkerThread> workers_;  // last, so that they are joined first
};

}  // namespace okikae
