// libFuzzer entry of the replace check.
#include <cstddef>
#include <cstdint>

#include "checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  okikae::fuzz::check_replace(data, size);
  return 0;
}
