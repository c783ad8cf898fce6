#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <system_error>
#include <utility>

#include "batch/worker_thread.hpp"

namespace okikae {

struct WorkerThread::Running {
  std::function<void()> body;
  void* stack = MAP_FAILED;  // the mapping the thread runs on, its lowest page a guard
  std::size_t stack_bytes = 0;
  pthread_t thread{};

  ~Running() {
    if (stack != MAP_FAILED) munmap(stack, stack_bytes);
  }
};

namespace {

extern "C" void* run_body(void* running) {
  static_cast<std::function<void()>*>(running)->operator()();
  return nullptr;
}

}  // namespace

WorkerThread::WorkerThread(std::function<void()> body) : running_(std::make_unique<Running>()) {
  Running& running = *running_;
  running.body = std::move(body);
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  running.stack_bytes = kStackBytes + page;
  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_STACK
  flags |= MAP_STACK;
#endif
  running.stack = mmap(nullptr, running.stack_bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (running.stack == MAP_FAILED) throw std::bad_alloc();
  // A frame that overflows the stack meets the guard page and stops the program, instead
  // of writing over whatever is mapped below.
  if (mprotect(running.stack, page, PROT_NONE) != 0) throw std::bad_alloc();
  pthread_attr_t attributes;
  int error = pthread_attr_init(&attributes);
  if (error == 0) {
    error = pthread_attr_setstack(&attributes, running.stack, running.stack_bytes);
    if (error == 0) error = pthread_create(&running.thread, &attributes, run_body, &running.body);
    pthread_attr_destroy(&attributes);
  }
  if (error == ENOMEM) throw std::bad_alloc();
  if (error != 0) throw std::system_error(error, std::generic_category(), "pthread_create");
}

WorkerThread::WorkerThread(WorkerThread&&) noexcept = default;

WorkerThread::~WorkerThread() {
  if (running_) pthread_join(running_->thread, nullptr);
}

}  // namespace okikae
