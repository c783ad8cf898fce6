#include "batch/crew.hpp"

namespace okikae {

Crew::Crew(unsigned wanted) {
  // A thread or the memory for one refused ends the starting: those started share the work,
  // and with none it all runs on the calling thread. Nothing escapes, so that every worker
  // started is stopped by the destructor.
  try {
    workers_.reserve(wanted);  // so that starting a worker never moves the others
    own_.resize(wanted);
    for (unsigned i = 0; i < wanted; ++i) {
      workers_.emplace_back([this, i] { work(i); });
      ++started_;
    }
  } catch (...) {
  }
}

Crew::~Crew() { stop(); }

void Crew::Queue::push(CrewTask& task) {
  (last != nullptr ? last->next_ : first) = &task;
  last = &task;
}

CrewTask* Crew::Queue::pop() {
  CrewTask* task = first;
  if (task != nullptr) {
    first = task->next_;
    if (first == nullptr) last = nullptr;
  }
  return task;
}

void Crew::post(CrewTask& task) { queue(task, shared_); }

void Crew::post_to(CrewTask& task, std::size_t worker) { queue(task, own_[worker]); }

void Crew::queue(CrewTask& task, Queue& into) {
  task.next_ = nullptr;
  task.state_ = CrewTask::State::kQueued;
  if (workers_.empty()) return;
  {
    const std::lock_guard lock(mutex_);
    into.push(task);
  }
  // Every worker is woken for a task of one alone, which no other takes.
  wake_.notify_all();
}

void Crew::wait(CrewTask& task) {
  if (!workers_.empty()) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return task.state_ == CrewTask::State::kDone; });
    task.state_ = CrewTask::State::kIdle;
    return;
  }
  // No worker runs: what they took is done (they were joined), the rest is run here.
  if (task.state_ == CrewTask::State::kQueued) task.run(started_);
  task.state_ = CrewTask::State::kIdle;
}

bool Crew::stop() {
  if (workers_.empty()) return false;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  workers_.clear();  // joins them, and gives their stacks back
  shared_ = {};
  for (Queue& queue : own_) queue = {};
  return true;
}

void Crew::work(std::size_t thread) {
  std::unique_lock lock(mutex_);
  for (;;) {
    CrewTask* next = nullptr;
    wake_.wait(lock, [&] {
      if (!stopping_) next = own_[thread].first != nullptr ? own_[thread].pop() : shared_.pop();
      return stopping_ || next != nullptr;
    });
    if (stopping_) return;
    CrewTask& task = *next;
    task.state_ = CrewTask::State::kTaken;
    lock.unlock();
    task.run(thread);
    lock.lock();
    task.state_ = CrewTask::State::kDone;
    done_.notify_all();
  }
}

}  // namespace okikae
