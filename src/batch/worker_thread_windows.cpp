#include <thread>
#include <utility>

#include "batch/worker_thread.hpp"

namespace okikae {

// Windows frees a thread's stack when the thread ends: a standard thread does.
struct WorkerThread::Running {
  std::jthread thread;
};

WorkerThread::WorkerThread(std::function<void()> body)
    : running_(std::make_unique<Running>(std::jthread(std::move(body)))) {}

WorkerThread::WorkerThread(WorkerThread&&) noexcept = default;

WorkerThread::~WorkerThread() = default;

}  // namespace okikae
