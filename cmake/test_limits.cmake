# What a test of this build may take before CTest stops it, so that a runaway (a loop that
# never ends, memory that keeps growing) fails in a minute instead of running for hours.
#
# OKIKAE_TEST_TIMEOUT: seconds for a unit test or the replay of the fuzz inputs. The slowest
# unit test (PieceRewriterRandom's Units) takes about 20 s in a release build on a busy
# two-core machine; unoptimised under AddressSanitizer it ran past 600 s there, so the
# sanitizer and emulator builds, whose runaways the release build's cap and timeout find
# first, keep CTest's own 1500 s.
if(OKIKAE_SANITIZE OR OKIKAE_TSAN OR CMAKE_CROSSCOMPILING)
  set(OKIKAE_TEST_TIMEOUT 1500)
else()
  set(OKIKAE_TEST_TIMEOUT 60)
endif()

# okikae_cap_memory(TARGET): the target's tests run under a cap on their address space
# (prlimit --as), 1 GiB where the whole unit test executable peaks at about 350 MiB, so
# that growing memory ends in an allocation failure within seconds. Only on a native build
# without a sanitizer: a sanitizer's shadow memory needs terabytes of address space, and an
# emulator's own process would take the cap. The test launcher is the target's
# CROSSCOMPILING_EMULATOR, which add_test and gtest_discover_tests put in front of the
# executable (policy CMP0158 left OLD by cmake_minimum_required).
find_program(OKIKAE_PRLIMIT prlimit)
function(okikae_cap_memory target)
  if(CMAKE_CROSSCOMPILING OR OKIKAE_SANITIZE OR OKIKAE_TSAN OR OKIKAE_FUZZ OR NOT OKIKAE_PRLIMIT)
    return()
  endif()
  math(EXPR cap "1024 * 1024 * 1024")
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${OKIKAE_PRLIMIT} --as=${cap} --)
endfunction()
