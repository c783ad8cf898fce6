// The cores the process may run on follow its affinity, not the machine's size.
#include "common/cores.hpp"

#include <gtest/gtest.h>

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace okikae {
namespace {

#if defined(__linux__)
// Restricts the calling thread to some of the cores it may run on while it lives.
class AffinityFor {
 public:
  AffinityFor() { CPU_ZERO(&saved_); }
  AffinityFor(const AffinityFor&) = delete;
  AffinityFor& operator=(const AffinityFor&) = delete;
  ~AffinityFor() {
    if (restricted_) sched_setaffinity(0, sizeof saved_, &saved_);
  }

  // Allows only the first `count` cores of those allowed now; false when the system refuses
  // or fewer are allowed.
  bool first(int count) {
    if (!restricted_ && sched_getaffinity(0, sizeof saved_, &saved_) != 0) return false;
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &fewer);
        ++taken;
      }
    }
    if (CPU_COUNT(&fewer) != count || sched_setaffinity(0, sizeof fewer, &fewer) != 0) return false;
    restricted_ = true;
    return true;
  }

 private:
  cpu_set_t saved_;
  bool restricted_ = false;
};

TEST(UsableCores, FollowTheAffinity) {
  AffinityFor affinity;
  if (!affinity.first(1)) GTEST_SKIP() << "the system does not let the affinity be set";
  EXPECT_EQ(usable_cores(), 1u);
  if (!affinity.first(2)) GTEST_SKIP() << "one core only";
  EXPECT_EQ(usable_cores(), 2u);
}
#endif

TEST(UsableCores, AtLeastOneAndNoMoreThanTheMachine) {
  const unsigned cores = usable_cores();
  EXPECT_GE(cores, 1u);
  if (std::thread::hardware_concurrency() != 0) {
    EXPECT_LE(cores, std::thread::hardware_concurrency());
  }
}

}  // namespace
}  // namespace okikae
