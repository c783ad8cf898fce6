#include "batch/crew.hpp"

namespace okikae {

Crew::Crew(unsigned wanted) {
  // A thread or the memory for one refused ends the starting: those started share the work,
  // and with none it all runs on the calling thread. Nothing escapes, so that every worker
  // started is stopped by the destructor.
  try {
    workers_.reserve(wanted);  // so that starting a worker never moves the others
    for (unsigned i = 0; i < wanted; ++i) {
      workers_.emplace_back([this, i] { work(i); });
      ++started_;
    }
  } catch (...) {
  }
}

Crew::~Crew() { stop(); }

void Crew::post(CrewTask& task) {
  task.next_ = nullptr;
  task.state_ = CrewTask::State::kQueued;
  if (workers_.empty()) return;
  {
    const std::lock_guard lock(mutex_);
    (last_ != nullptr ? last_->next_ : first_) = &task;
    last_ = &task;
  }
  wake_.notify_one();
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
  first_ = last_ = nullptr;
  return true;
}

void Crew::work(std::size_t thread) {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || first_ != nullptr; });
    if (stopping_) return;
    CrewTask& task = *first_;
    first_ = task.next_;
    if (first_ == nullptr) last_ = nullptr;
    task.state_ = CrewTask::State::kTaken;
    lock.unlock();
    task.run(thread);
    lock.lock();
    task.state_ = CrewTask::State::kDone;
    done_.notify_all();
  }
}

}  // namespace okikae
