// libFuzzer entry of the reading check.
#include <cstddef>
#include <cstdint>

#include "checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  okikae::fuzz::check_reading(data, size);
  return 0;
}
