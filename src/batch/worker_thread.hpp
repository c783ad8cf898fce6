// A thread that runs one function and is joined when it is destroyed, like std::jthread.
// Where the C library keeps the stacks of ended threads for later ones (POSIX threads), the
// stack is the thread's own mapping instead, given back to the system at the join: memory a
// stopped worker held must be at hand for the thread that goes on alone.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace okikae {

class WorkerThread {
 public:
  // A worker's stack: the rewriting keeps its buffers on the heap and its frames are small,
  // so a fraction of the usual 8 MiB is plenty, sanitizer builds included.
  static constexpr std::size_t kStackBytes = std::size_t{1} << 20;

  // Starts a thread running `body`, which must not throw; throws std::system_error when the
  // system starts no thread, std::bad_alloc when there is no memory for it.
  explicit WorkerThread(std::function<void()> body);
  // Waits until the thread has ended, then gives its stack back.
  ~WorkerThread();

  WorkerThread(WorkerThread&&) noexcept;
  WorkerThread& operator=(WorkerThread&&) = delete;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

 private:
  struct Running;
  std::unique_ptr<Running> running_;  // null once moved from
};

}  // namespace okikae
