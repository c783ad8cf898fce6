#include "common/cores.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <thread>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace okikae {

unsigned usable_cores() {
  unsigned cores = 0;
#if defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0)
    cores = static_cast<unsigned>(std::popcount(static_cast<std::uintptr_t>(process)));
#elif defined(__linux__)
  // A machine of more cores than a cpu_set_t holds fails the call: all of them are counted.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
    cores = static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
  if (cores == 0) cores = std::thread::hardware_concurrency();
  return std::max(cores, 1u);
}

}  // namespace okikae
