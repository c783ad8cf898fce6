// One replacement pair as read from the reference file.
#pragma once

#include <string>

namespace okikae {

struct Pair {
  std::string search;       // at most 255 bytes, no newline or zero byte; may be empty
  std::string replacement;  // the same
};

}  // namespace okikae
